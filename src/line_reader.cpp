#include "line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

LineReader::LineReader(int fd, std::size_t blockSize)
    : fd_(fd), block_(kScannerLeadIn + (blockSize < 1 ? 1 : blockSize) + 1 + kScannerPadding) {}

bool LineReader::nextLines(std::string_view& lines) {
    for (;;) {
        char* const start = data() + begin_;
        const std::size_t available = end_ - begin_;
        const void* lastFeed = ::memrchr(start + scanned_, '\n', available - scanned_);
        if (lastFeed != nullptr) {
            const std::size_t length = static_cast<const char*>(lastFeed) - start + 1;
            begin_ += length;
            scanned_ = 0;
            lines = std::string_view(start, length);
            return true;
        }
        if (atEnd_) {
            if (available == 0) return false;
            // The block keeps one spare byte beyond its capacity for this line feed.
            start[available] = '\n';
            begin_ = end_;
            scanned_ = 0;
            lines = std::string_view(start, available + 1);
            return true;
        }
        scanned_ = available;
        if (!fill()) return false;
    }
}

// Moves the unfinished line to the front of the block, growing the block only
// when that line fills it, then reads as much as fits.
bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(data(), data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity()) block_.resize(block_.size() * 2);
    for (;;) {
        const ssize_t got = ::read(fd_, data() + end_, capacity() - end_);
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
