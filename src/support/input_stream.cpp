/*
 * Turns a descriptor's bytes into checked text. The first read looks at two bytes to choose a path
 * for the whole file: plain bytes straight from the descriptor, or gzip data inflated through one
 * reused block. Both paths end in the same NUL check, which advances the text offset. A failure is
 * stored as a non-empty reason, and that reason makes later reads return -1.
 */
#include "support/input_stream.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/file_io.h"

namespace {

constexpr std::size_t kCompressedBlock = std::size_t{1} << 16;

}  // namespace

struct InputStream::Inflater {
    // Zeroed, so zlib finds null allocator hooks and uses its own defaults.
    z_stream stream{};
    std::vector<unsigned char> block = std::vector<unsigned char>(kCompressedBlock);
    bool inMember = false;  // inside a gzip member: its end has not been seen
    bool padding = false;   // zeros after the last member (tape padding), as gzip allows
    bool initialised = false;

    ~Inflater() {
        if (initialised) inflateEnd(&stream);
    }
};

InputStream::InputStream(int fd, bool gzipExpected) : fd_(fd), gzipExpected_(gzipExpected) {}

// Defined here because destroying the unique_ptr needs the complete Inflater, which the header
// only declares.
InputStream::~InputStream() = default;

bool InputStream::namedGzip(const std::string& path) {
    // The size test refuses a bare ".gz", which has no name before the ending.
    return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
}

ssize_t InputStream::fail(std::string reason) {
    failure_ = std::move(reason);
    return -1;
}

ssize_t InputStream::readRaw(char* into, std::size_t size) {
    const ssize_t got = readSome(fd_, into, size);
    if (got < 0) {
        const int error = errno;
        return fail(std::strerror(error));
    }
    return got;
}

// Reads the first two bytes aside and tells a gzip file by them.
bool InputStream::startInflating() {
    started_ = true;
    char magic[2];
    std::size_t have = 0;
    // A pipe may deliver one byte at a time, so a short read is not the end; only 0 is.
    while (have < 2) {
        const ssize_t got = readRaw(magic + have, 2 - have);
        if (got < 0) return false;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    const bool gzip = have == 2 && magic[0] == '\x1f' && magic[1] == '\x8b';
    if (!gzip) {
        if (gzipExpected_ && have > 0) {
            fail("not a gzip file, although its name ends in .gz");
            return false;
        }
        // These bytes are already gone from the descriptor and belong to the text. An empty file
        // leaves this empty and passes, even where gzip is expected.
        pending_.assign(magic, have);
        return true;
    }
    inflater_ = std::make_unique<Inflater>();
    if (inflateInit2(&inflater_->stream, 15 + 16) != Z_OK) {  // 16: gzip members only
        fail("cannot start decompressing");
        return false;
    }
    inflater_->initialised = true;
    // The magic bytes are part of the member's header, so inflate must see them before anything
    // read later.
    std::memcpy(inflater_->block.data(), magic, 2);
    inflater_->stream.next_in = inflater_->block.data();
    inflater_->stream.avail_in = 2;
    return true;
}

ssize_t InputStream::inflateSome(char* into, std::size_t size) {
    z_stream& z = inflater_->stream;
    for (;;) {
        if (z.avail_in == 0) {
            const ssize_t got =
                readRaw(reinterpret_cast<char*>(inflater_->block.data()), inflater_->block.size());
            if (got < 0) return -1;
            if (got == 0) {
                if (inflater_->inMember || !inflater_->initialised) {
                    return fail("cut gzip file: it ends inside compressed data");
                }
                return 0;
            }
            z.next_in = inflater_->block.data();
            z.avail_in = static_cast<uInt>(got);
        }
        // Checked only between members, since zeros inside one are ordinary data. Once padding
        // starts, even a valid further member is refused: 00 00 1f fails at the 1f.
        if (!inflater_->inMember && (inflater_->padding || *z.next_in == 0)) {
            // Zeros to the end, as gzip reads them; anything after is not.
            inflater_->padding = true;
            while (z.avail_in > 0 && *z.next_in == 0) ++z.next_in, --z.avail_in;
            if (z.avail_in > 0) return fail("bytes after the gzip data that are not a gzip member");
            continue;
        }
        if (!inflater_->inMember) {
            // A new member: gzip writes several one after another.
            if (inflateReset(&z) != Z_OK) return fail("cannot start decompressing");
            inflater_->inMember = true;
        }
        // zlib counts output in a 32-bit uInt, so a larger request is capped at 1 GiB and simply
        // comes back short.
        const uInt room = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        z.next_out = reinterpret_cast<unsigned char*>(into);
        z.avail_out = room;
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = room - z.avail_out;
        if (result == Z_STREAM_END) {
            // Input left in the block stays there and is examined as padding or a new member on
            // the next pass.
            inflater_->inMember = false;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            return fail(std::string("corrupt gzip data") +
                        (z.msg != nullptr ? std::string(": ") + z.msg : std::string()));
        }
        // A header or an empty member yields no text; returning 0 then would look like the end, so
        // the loop goes on.
        if (produced > 0) return static_cast<ssize_t>(produced);
    }
}

ssize_t InputStream::read(char* into, std::size_t size) {
    if (!failure_.empty()) return -1;
    if (size == 0 || atEnd_) return 0;
    if (!started_ && !startInflating()) return -1;
    ssize_t got;
    if (!pending_.empty()) {
        got = static_cast<ssize_t>(pending_.size() < size ? pending_.size() : size);
        std::memcpy(into, pending_.data(), static_cast<std::size_t>(got));
        pending_.erase(0, static_cast<std::size_t>(got));
    } else if (inflater_) {
        got = inflateSome(into, size);
    } else {
        got = readRaw(into, size);
    }
    if (got <= 0) {
        atEnd_ = got == 0;
        return got;
    }
    // The whole block is refused, including text before the NUL. With 100 bytes handed out and the
    // NUL at index 5, the reported offset is 105.
    if (const void* nul = std::memchr(into, '\0', static_cast<std::size_t>(got))) {
        const std::uint64_t at =
            offset_ + static_cast<std::uint64_t>(static_cast<const char*>(nul) - into);
        return fail("not a text file (NUL byte at offset " + std::to_string(at) + ")");
    }
    offset_ += static_cast<std::uint64_t>(got);
    return got;
}
