/*
 * Turns the bytes of a PNG file into RGBA pixels. decodePng walks the chunks, takes size and
 * colour type from IHDR and joins the IDAT data, which Inflater unpacks into rows that each start
 * with a filter byte. The filters are then undone from top to bottom, since a row may depend on
 * the one above, and RGB is widened to RGBA last. Inflater keeps one bit position that its methods
 * all advance, so the order of the reads is the format itself. Failure at any stage ends in an
 * empty optional.
 */
#include "png_image.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace testing_support {

namespace {

// Reads a deflate stream (RFC 1951) bit by bit, least significant first.
class Inflater {
  public:
    Inflater(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Each block opens with a last-block bit and a two-bit type: a first byte of 5 gives last = 1
    // and type 2, a single dynamic block. Type 3 matches no branch, so ok stays false and the
    // stream is refused. All blocks append to the same out, because a later block may copy from an
    // earlier one.
    bool run(std::vector<std::uint8_t>& out) {
        for (bool last = false; !last;) {
            last = bits(1) == 1;
            const unsigned type = bits(2);
            bool ok = false;
            if (type == 0) ok = stored(out);
            if (type == 1) ok = fixed(out);
            if (type == 2) ok = dynamic(out);
            if (!ok || broken_) return false;
        }
        return true;
    }

  private:
    struct Huffman {
        // count[len] is the number of codes of that length; symbol lists the symbols by code
        // length, and by value within a length.
        std::array<std::uint16_t, 16> count{};
        std::vector<std::uint16_t> symbol;
    };

    // The first bit read becomes the lowest bit of the value, and n = 0 reads nothing and gives 0.
    // Reading past the end sets broken_, which run checks after each block.
    unsigned bits(unsigned n) {
        unsigned value = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (position_ / 8 >= size_) {
                broken_ = true;
                return 0;
            }
            value |= ((data_[position_ / 8] >> (position_ % 8)) & 1u) << i;
            ++position_;
        }
        return value;
    }

    // Lengths {2, 1, 0, 2} give count[1] = 1 and count[2] = 2, offsets 0 and 1, and symbols 1, 0,
    // 3 in that order. Each length indexes a 16-entry array, so it must be below 16.
    static Huffman build(const std::uint8_t* lengths, std::size_t n) {
        Huffman h;
        h.symbol.resize(n);
        for (std::size_t i = 0; i < n; ++i) ++h.count[lengths[i]];
        // Length 0 means an unused symbol; counting those would shift the offsets of all the real
        // codes.
        h.count[0] = 0;
        std::array<std::uint16_t, 16> offset{};
        for (std::size_t len = 1; len < 16; ++len) offset[len] = offset[len - 1] + h.count[len - 1];
        for (std::size_t i = 0; i < n; ++i) {
            if (lengths[i] != 0) h.symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
        }
        return h;
    }

    // Canonical codes are read one bit at a time, first bit most significant.
    int decode(const Huffman& h) {
        // first is the lowest code of the current length and index the place of its symbol. With
        // the lengths {2, 1, 0, 2}, the bits 1, 1 miss at length 1 (1 - 1 is not below 0), then
        // reach code 3, first 2, index 1, and give symbol[1 + 3 - 2] = 3.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= static_cast<int>(bits(1));
            const int count = h.count[static_cast<std::size_t>(len)];
            if (code - count < first)
                return h.symbol[static_cast<std::size_t>(index + code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
            if (broken_) return -1;
        }
        // Fifteen bits matched no code, which an incomplete set of lengths makes possible.
        broken_ = true;
        return -1;
    }

    bool stored(std::vector<std::uint8_t>& out) {
        // Stored data starts on a byte boundary: bit position 3 moves to 8, while 8 stays where it
        // is.
        position_ = (position_ + 7) / 8 * 8;
        const unsigned length = bits(16);
        const unsigned complement = bits(16);
        // The length comes twice, the second time inverted (5 with 0xFFFA), and the bytes it
        // promises must be there before they are copied.
        if ((length ^ 0xFFFFu) != complement || position_ / 8 + length > size_) return false;
        out.insert(out.end(), data_ + position_ / 8, data_ + position_ / 8 + length);
        position_ += 8 * length;
        return true;
    }

    bool codes(std::vector<std::uint8_t>& out, const Huffman& literal, const Huffman& distance) {
        static constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::uint16_t kDistanceBase[] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr std::uint8_t kDistanceExtra[] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                          4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                          9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const int symbol = decode(literal);
            if (symbol < 0) return false;
            if (symbol < 256) {
                out.push_back(static_cast<std::uint8_t>(symbol));
            } else if (symbol == 256) {
                return true;
            } else {
                const int l = symbol - 257;
                // The fixed code also has symbols 286 and 287, which have no entry in the length
                // tables.
                if (l >= 29) return false;
                // Symbol 266 gives l = 9, base 13 and one extra bit, so a length of 13 or 14. The
                // extra bits must be read before the distance code that follows them.
                const std::size_t length = kLengthBase[l] + bits(kLengthExtra[l]);
                const int d = decode(distance);
                if (d < 0 || d >= 30) return false;
                const std::size_t back = kDistanceBase[d] + bits(kDistanceExtra[d]);
                if (back > out.size()) return false;
                // Copied byte by byte because a match may overlap its own output: back = 1 with
                // length 5 repeats the last byte five times.
                for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - back]);
            }
        }
    }

    bool fixed(std::vector<std::uint8_t>& out) {
        std::uint8_t lengths[288 + 30];
        for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        for (int i = 0; i < 30; ++i) lengths[288 + i] = 5;
        return codes(out, build(lengths, 288), build(lengths + 288, 30));
    }

    bool dynamic(std::vector<std::uint8_t>& out) {
        // Code lengths arrive in this order and may stop early; those not sent stay 0, meaning
        // unused.
        static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
        const unsigned literals = bits(5) + 257;
        const unsigned distances = bits(5) + 1;
        const unsigned codeCodes = bits(4) + 4;
        std::uint8_t codeLengths[19] = {};
        for (unsigned i = 0; i < codeCodes; ++i)
            codeLengths[kOrder[i]] = static_cast<std::uint8_t>(bits(3));
        const Huffman lengthCode = build(codeLengths, 19);
        // Literal and distance lengths form one list, so a repeat may run across the border
        // between them. They are split only at the end.
        std::vector<std::uint8_t> lengths;
        while (lengths.size() < literals + distances) {
            const int symbol = decode(lengthCode);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            std::uint8_t value = 0;
            unsigned repeat = 0;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length, and at the start there is none.
                if (lengths.empty()) return false;
                value = lengths.back();
                repeat = 3 + bits(2);
            } else if (symbol == 17) {
                repeat = 3 + bits(3);
            } else {
                repeat = 11 + bits(7);
            }
            lengths.insert(lengths.end(), repeat, value);
        }
        // A last repeat can overshoot the announced total, and then the two tables could not be
        // split properly.
        if (lengths.size() != literals + distances) return false;
        return codes(out, build(lengths.data(), literals),
                     build(lengths.data() + literals, distances));
    }

    const std::uint8_t* data_;
    std::size_t size_;
    // Counted in bits, not bytes.
    std::size_t position_ = 0;
    bool broken_ = false;
};

// The cast keeps a byte of 0x80 or more from being sign-extended over the others. The caller makes
// sure that four bytes follow at.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 12 the estimate is 18, the distances are 8, 2 and 6, and b wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::optional<RgbaImage> decodePng(const std::string& bytes) {
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    RgbaImage image;
    std::size_t channels = 4;
    std::string compressed;
    // A chunk takes 12 bytes besides its data: four each for length, type and checksum.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) return std::nullopt;
        if (type == "IHDR") {
            image.width = bigEndian(bytes, at + 8);
            image.height = bigEndian(bytes, at + 12);
            // 8 bits, RGBA or RGB (an opaque picture), no interlace: what
            // rsvg-convert writes.
            if (bytes[at + 16] != 8 || (bytes[at + 17] != 6 && bytes[at + 17] != 2) ||
                bytes[at + 20] != 0)
                return std::nullopt;
            channels = bytes[at + 17] == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            // One zlib stream may be cut at any byte into several IDAT chunks, so it is joined
            // before unpacking.
            compressed += bytes.substr(at + 8, length);
        }
        at += 12 + length;
    }
    if (compressed.size() < 2 || image.width == 0) return std::nullopt;
    std::vector<std::uint8_t> raw;
    Inflater inflater(reinterpret_cast<const std::uint8_t*>(compressed.data()) + 2,
                      compressed.size() - 2);  // past the zlib header
    if (!inflater.run(raw)) return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // One filter byte precedes each row. Two RGBA pixels make a stride of 8 and 9 raw bytes a row,
    // so row 1 has its filter at raw[9] and its data from raw[10].
    if (raw.size() < (stride + 1) * image.height) return std::nullopt;
    image.pixels.resize(stride * image.height);
    const std::size_t bpp = channels;
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* row = &image.pixels[y * stride];
        const std::uint8_t* above = y > 0 ? row - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours are taken from row and above, which hold finished bytes, not from the
            // filtered input. Left means the same channel one pixel back; outside the picture it
            // counts as 0.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = above != nullptr ? above[i] : 0;
            const int c = i >= bpp && above != nullptr ? above[i - bpp] : 0;
            int value = in[i];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    value += a;
                    break;
                case 2:
                    value += b;
                    break;
                case 3:
                    // The sum is an int, so 200 + 100 halves to 150 without wrapping first.
                    value += (a + b) / 2;
                    break;
                case 4:
                    value += paeth(a, b, c);
                    break;
                default:
                    return std::nullopt;
            }
            // Filter arithmetic is modulo 256: 250 + 10 is stored as 4.
            row[i] = static_cast<std::uint8_t>(value);
        }
    }
    // This has to wait until the filters are undone, as they reach back three bytes in an RGB row.
    // Pixel 1 moves from bytes 3 to 5 into 4 to 6, and byte 7 becomes 255.
    if (channels == 3) {  // to RGBA, opaque
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * image.height * 4);
        for (std::size_t p = 0; p < rgba.size() / 4; ++p) {
            std::copy_n(&image.pixels[p * 3], 3, &rgba[p * 4]);
            rgba[p * 4 + 3] = 255;
        }
        image.pixels = std::move(rgba);
    }
    return image;
}

}  // namespace testing_support
