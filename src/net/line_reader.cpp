#include "net/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

LineReader::LineReader(int fd, std::size_t blockSize, std::size_t wordLimit)
    : fd_(fd),
      wordLimit_(wordLimit),
      block_(kScannerLeadIn + (blockSize < 1 ? 1 : blockSize) + 1 + kScannerPadding),
      longLine_(wordLimit) {}

bool LineReader::nextLines(std::string_view& lines) {
    if (wordTooLong_ || error_ != 0) return false;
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
        if (available == capacity()) return handOutLongLine(lines);
        if (!readMore()) return false;
    }
}

// Moves the unfinished line to the front of the block and reads as much as fits.
bool LineReader::readMore() {
    if (begin_ > 0) {
        std::memmove(data(), data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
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

// The line at begin_ fills the block: it streams through LongLine block by
// block, and only its digest is handed out.
bool LineReader::handOutLongLine(std::string_view& lines) {
    longLine_.reset();
    for (;;) {
        const char* const start = data() + begin_;
        const std::size_t available = end_ - begin_;
        const void* feed = std::memchr(start, '\n', available);
        const std::size_t length =
            feed != nullptr ? static_cast<const char*>(feed) - start : available;
        if (!longLine_.feed({start, length})) {
            wordTooLong_ = true;
            return false;
        }
        scanned_ = 0;
        if (feed != nullptr) {
            begin_ += length + 1;
            break;
        }
        begin_ = end_ = 0;
        if (atEnd_) break;
        if (!readMore()) return false;
    }
    lines = longLine_.finish();
    return true;
}
