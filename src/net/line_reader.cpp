#include "net/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/first_word.h"

LineReader::LineReader(int fd, std::size_t blockSize, std::size_t wordLimit)
    : input_(fd),
      wordLimit_(wordLimit),
      block_(kScannerLeadIn + (blockSize < 1 ? 1 : blockSize) + 1 + kScannerPadding),
      longLine_(wordLimit) {}

bool LineReader::nextLines(std::string_view& lines) {
    if (!nextLinesOfBlock(lines)) return false;
    if (content_ != nullptr && !content_->netRecord) noteContent(lines);
    return true;
}

// Looks for text and a NET record, until the first NET record is seen: the
// first words as the conversion reads them.
void LineReader::noteContent(std::string_view lines) {
    const char* const end = lines.data() + lines.size();
    for (const char* line = lines.data(); line != end;) {
        RecordScanner scan(line);
        const PaddedWord first = scan.word();
        if (!first.empty()) {
            content_->text = true;
            if (keywordOf(first) == Keyword::net) {
                content_->netRecord = true;
                return;
            }
        }
        line = scan.next();
    }
}

bool LineReader::nextLinesOfBlock(std::string_view& lines) {
    if (wordTooLong_ || failed_) return false;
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
    if (!startChecked_ && !skipByteOrderMark()) return false;
    ssize_t got;
    if (!carry_.empty()) {
        got = static_cast<ssize_t>(std::min(carry_.size(), capacity() - end_));
        std::memcpy(data() + end_, carry_.data(), static_cast<std::size_t>(got));
        carry_.erase(0, static_cast<std::size_t>(got));
    } else {
        got = input_.read(data() + end_, capacity() - end_);
    }
    if (got < 0) {
        failed_ = true;
        return false;
    }
    if (got == 0) {
        atEnd_ = true;
        return true;
    }
    // A carriage return left last time waits for the byte after it.
    const std::size_t from = end_ > 0 && data()[end_ - 1] == '\r' ? end_ - 1 : end_;
    end_ += static_cast<std::size_t>(got);
    endLinesAtLoneCarriageReturns(from);
    return true;
}

// A carriage return that no line feed follows ends a line (files from old
// Macintosh tools), as CR LF does: it becomes a line feed. One at the end of
// what was read stays until the next byte is known.
void LineReader::endLinesAtLoneCarriageReturns(std::size_t from) {
    char* const bytes = data();
    for (char* at = bytes + from;;) {
        at = static_cast<char*>(std::memchr(at, '\r', bytes + end_ - at));
        if (at == nullptr || at + 1 == bytes + end_) return;
        if (at[1] != '\n') *at = '\n';
        ++at;
    }
}

// A UTF-8 byte-order mark before the first record is not part of it. The
// first three bytes are read aside, as a block may be smaller, and handed on
// unless they are the mark.
bool LineReader::skipByteOrderMark() {
    startChecked_ = true;
    char first[3];
    std::size_t have = 0;
    while (have < 3) {
        const ssize_t got = input_.read(first + have, 3 - have);
        if (got == 0) break;
        if (got < 0) {
            failed_ = true;
            return false;
        }
        have += static_cast<std::size_t>(got);
    }
    if (have < 3 || std::memcmp(first, "\xEF\xBB\xBF", 3) != 0) carry_.assign(first, have);
    return true;
}

// The line at begin_ fills the block: it streams through LongLine block by
// block, and only its digest is handed out.
bool LineReader::handOutLongLine(std::string_view& lines) {
    longLine_.reset();
    for (;;) {
        const char* const start = data() + begin_;
        const std::size_t available = end_ - begin_;
        const void* feed = std::memchr(start, '\n', available);
        if (feed == nullptr && !atEnd_ && available > 0 && start[available - 1] == '\r') {
            return endLongLineAtCarriageReturn(lines);
        }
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

// The block, full of a long line, ends with a carriage return: the next byte
// says whether it ends the line (it does, unless a line feed follows and
// ends it with it). The byte is read here, as the block has no room for it.
bool LineReader::endLongLineAtCarriageReturn(std::string_view& lines) {
    const char* const start = data() + begin_;
    if (!longLine_.feed({start, end_ - begin_ - 1})) {
        wordTooLong_ = true;
        return false;
    }
    char next = 0;
    ssize_t got = 1;
    if (!carry_.empty()) {
        next = carry_.front();  // bytes read ahead come first
        carry_.erase(0, 1);
    } else {
        got = input_.read(&next, 1);
    }
    if (got < 0) {
        failed_ = true;
        return false;
    }
    begin_ = end_ = scanned_ = 0;
    if (got == 0) {
        atEnd_ = true;
    } else if (next != '\n') {
        data()[end_++] = next;  // the next line's first byte
    }
    lines = longLine_.finish();
    return true;
}
