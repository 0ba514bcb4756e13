#include "tree/net_to_tree.h"

#include <cstring>
#include <limits>

#include "net/first_word.h"
#include "net/net_lines.h"
#include "net/plain_decimal.h"
#include "net/record_scanner.h"
#include "tree/tree_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <std::size_t N>
char* copyLiteral(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// The decimal text of a number, kept beside it: pin numbers grow by one, so
// their text is incremented in place instead of formatted afresh.
class DecimalText {
  public:
    explicit DecimalText(std::int32_t value) { set(value); }

    void set(std::int32_t value) {
        value_ = value;
        length_ = static_cast<std::size_t>(writeDecimal(text_, value) - text_);
    }

    /// Adds one; the caller keeps the value below INT32_MAX.
    void increment() {
        if (++value_ <= 0) return set(value_);  // only a tampered counter is ever negative
        std::size_t i = length_;
        while (i > 0 && text_[i - 1] == '9') text_[--i] = '0';
        if (i > 0) {
            ++text_[i - 1];
        } else {
            std::memmove(text_ + 1, text_, length_++);
            text_[0] = '1';
        }
    }

    /// Writes the text at `out`, with up to kRoom bytes of scratch after it.
    char* write(char* out) const {
        std::memcpy(out, text_, kRoom);
        return out + length_;
    }

    static constexpr std::size_t kRoom = 16;

  private:
    char text_[kRoom + kDecimalRoom] = {};
    std::size_t length_ = 0;
    std::int32_t value_ = 0;
};

class Converter {
  public:
    Converter(const std::string& netPath, OutputBuffer& tree, PinCounters& counters)
        : netPath_(netPath),
          tree_(tree),
          counters_(counters),
          pinCount_(counters.pinCount),
          sourcePin_(counters.sourcePin),
          pinText_(pinCount_),
          parentTexts_{DecimalText(0), DecimalText(sourcePin_), DecimalText(0)} {}

    ~Converter() {
        counters_.pinCount = pinCount_;
        counters_.sourcePin = sourcePin_;
    }

    bool stopped() const { return tree_.error() != 0; }

    std::optional<Failure> line(RecordScanner& scan, std::uint64_t number) {
        lineNumber_ = number;
        const auto word = scan.word();
        // Sinks and sources come in runs of random length: telling them apart
        // without branches leaves one hard-to-predict branch per net, not per pin.
        if (const unsigned pin = pinKeywordOf(word); pin != 0) return writePin(scan, pin == 2);
        const Keyword keyword = keywordOf(word);
        if (keyword == Keyword::net) {
            writeTreeLine(scan.word());
        } else if (keyword == Keyword::endnet) {
            char* out = copyLiteral(tree_.reserve(OutputBuffer::kMaxReserve), tree_file::kEndTree);
            tree_.commit(copyLiteral(out, "\n\n"));
        }
        return std::nullopt;
    }

  private:
    void writeTreeLine(PaddedWord name) {
        // Usual names are copied in one fixed-size step, which the scanner's
        // padding keeps readable; a size-dependent copy mispredicts per net.
        if (name.size() > kScannerPadding) {
            tree_.append(tree_file::kTree);
            tree_.append(name);
            tree_.append("\n");
            return;
        }
        char* out = copyLiteral(tree_.reserve(OutputBuffer::kMaxReserve), tree_file::kTree);
        std::memcpy(out, name.data(), kScannerPadding);
        out += name.size();
        *out++ = '\n';
        tree_.commit(out);
    }

    std::optional<Failure> writePin(RecordScanner& scan, bool isSource) {
        scan.word();  // the pin's own name is not part of the tree
        const auto xWord = scan.word();
        const auto yWord = scan.word();
        const std::int64_t x = coordinateOf(xWord);
        if (x == kOutOfRange) return outOfRange(xWord);
        const std::int64_t y = coordinateOf(yWord);
        if (y == kOutOfRange) return outOfRange(yWord);
        if (pinCount_ == std::numeric_limits<std::int32_t>::max()) {
            return pinNumbersExhausted(netPath_, lineNumber_);
        }
        const std::int32_t number = pinCount_++;
        sourcePin_ = isSource ? number : sourcePin_;
        static constexpr std::string_view kTypes[] = {"\tsink\t\0\0", "\tsource\t"};

        char* out = tree_.reserve(OutputBuffer::kMaxReserve);
        out = copyLiteral(out, tree_file::kPin);
        out = pinText_.write(out);
        std::memcpy(out, kTypes[isSource].data(), 8);
        out += 6 + 2 * isSource;
        out = writeDecimal(out, static_cast<std::int32_t>(x));
        *out++ = '\t';
        out = writeDecimal(out, static_cast<std::int32_t>(y));
        *out++ = '\t';
        // Indices by arithmetic: a conditional here compiles to a branch.
        out = parentTexts_[kSource - isSource].write(out);
        parentTexts_[kScratch - isSource] = pinText_;
        pinText_.increment();
        *out++ = '\n';
        tree_.commit(out);
        return std::nullopt;
    }

    Failure outOfRange(std::string_view word) const {
        return {netPath_, lineNumber_, "coordinate out of range: '" + std::string(word) + "'"};
    }

    const std::string& netPath_;
    OutputBuffer& tree_;
    PinCounters& counters_;  // written back when the conversion ends
    std::int32_t pinCount_;
    std::int32_t sourcePin_;
    std::uint64_t lineNumber_ = 0;
    DecimalText pinText_;  // the text of pinCount_
    // A source's parent, "0"; a sink's, the text of sourcePin_; and a slot that
    // takes the writes meant for neither, so that no branch picks the slot.
    enum { kNoParent, kSource, kScratch };
    static_assert(kSource - 1 == kNoParent && kScratch - 1 == kSource);
    DecimalText parentTexts_[3];
};

}  // namespace

Failure pinNumbersExhausted(const std::string& netPath, std::uint64_t line) {
    return {netPath, line, "pin count out of range: more pins than can be numbered"};
}

void writeTreeHeader(std::string_view circuitName, OutputBuffer& tree) {
    tree_file::writeHeader(circuitName, tree);
}

std::optional<Failure> convertNetToTree(LineReader& net, const std::string& netPath,
                                        std::string_view circuitName, OutputBuffer& tree,
                                        PinCounters& counters) {
    writeTreeHeader(circuitName, tree);
    Converter converter(netPath, tree, counters);
    return scanNetLines(net, netPath, converter);
}

std::optional<Failure> convertNetLines(std::string_view lines, std::uint64_t lineBefore,
                                       const std::string& netPath, OutputBuffer& tree,
                                       PinCounters& counters) {
    Converter converter(netPath, tree, counters);
    return scanLineRun(lines, lineBefore, converter);
}

PinTally tallyPins(std::string_view lines) {
    PinTally tally;
    const auto count = [&](const char* line) {
        const unsigned kind = pinKeywordAt(line);
        tally.pins += kind != 0;
        if (kind == 2) tally.lastSource = tally.pins;
    };
    const char* const begin = lines.data();
    const char* const end = begin + lines.size();
    if (begin != end) count(begin);
#if defined(__SSE2__)
    // Line feeds 16 bytes at a time: a call per line costs more than the look
    // at the line's first word (with memchr per line, a parallel run took 16%
    // longer, measured). Loads past `end` fall into the padding.
    for (const char* block = begin; block < end; block += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        unsigned feeds =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        if (end - block < 16) feeds &= (1u << (end - block)) - 1;
        // Counted bit by bit: x86-64's baseline has no popcount instruction.
        for (; feeds != 0; feeds &= feeds - 1) {
            ++tally.lines;
            const char* next = block + __builtin_ctz(feeds) + 1;
            if (next != end) count(next);
        }
    }
#else
    for (const char* line = begin; line != end;) {
        ++tally.lines;
        line = static_cast<const char*>(std::memchr(line, '\n', end - line)) + 1;
        if (line != end) count(line);
    }
#endif
    return tally;
}

PinCounters countersAfter(const PinCounters& counters, const PinTally& tally) {
    constexpr std::int64_t kLast = std::numeric_limits<std::int32_t>::max();
    const auto clamp = [&](std::int64_t value) {
        return static_cast<std::int32_t>(value < kLast ? value : kLast);
    };
    PinCounters after = counters;
    after.pinCount = clamp(std::int64_t{counters.pinCount} + static_cast<std::int64_t>(tally.pins));
    if (tally.lastSource != 0) {
        after.sourcePin = clamp(std::int64_t{counters.pinCount} +
                                static_cast<std::int64_t>(tally.lastSource) - 1);
    }
    return after;
}
