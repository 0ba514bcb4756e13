#include "line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

LineReader::LineReader(int fd, std::size_t blockSize)
    : fd_(fd), block_(blockSize < 1 ? 1 : blockSize) {}

bool LineReader::next(std::string_view& line) {
    for (;;) {
        const char* const start = block_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const void* feed = std::memchr(start + scanned_, '\n', available - scanned_);
        std::size_t length;
        if (feed != nullptr) {
            length = static_cast<const char*>(feed) - start;
            begin_ += length + 1;
        } else if (atEnd_ && available > 0) {
            length = available;
            begin_ = end_;
        } else if (atEnd_) {
            return false;
        } else {
            scanned_ = available;
            if (!fill()) return false;
            continue;
        }
        scanned_ = 0;
        if (length > 0 && start[length - 1] == '\r') --length;
        line = std::string_view(start, length);
        ++lineNumber_;
        return true;
    }
}

// Moves the unfinished line to the front of the block, growing the block only
// when that line fills it, then reads as much as fits.
bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == block_.size()) block_.resize(block_.size() * 2);
    for (;;) {
        const ssize_t got = ::read(fd_, block_.data() + end_, block_.size() - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            return true;
        }
        if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
}
