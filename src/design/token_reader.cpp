#include "design/token_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

TokenReader::TokenReader(int fd, std::string path, bool lineEnds, std::size_t wordLimit)
    : fd_(fd),
      path_(std::move(path)),
      lineEnds_(lineEnds),
      wordLimit_(wordLimit),
      block_(std::min(wordLimit, kInitialBlockSize)) {}

void TokenReader::fail(std::string reason) const {
    throw DesignError({path_, tokenLine_ != 0 ? tokenLine_ : line_, std::move(reason)});
}

bool TokenReader::fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == block_.size()) {
        if (block_.size() >= wordLimit_) {
            tokenLine_ = line_;
            fail("word too long (over " + std::to_string(wordLimit_) + " bytes)");
        }
        block_.resize(std::min(wordLimit_, 2 * block_.size()));
    }
    for (;;) {
        const ssize_t got = ::read(fd_, block_.data() + end_, block_.size() - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno != EINTR) {
            const int error = errno;
            throw DesignError({path_, 0, std::strerror(error)});
        }
    }
}

int TokenReader::peekByte() {
    if (begin_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(block_[begin_]);
}

std::string_view TokenReader::next() {
    // White space and comments.
    for (;;) {
        const int c = peekByte();
        if (c < 0) {  // tokenLine_ stays the last word's, for "file ends inside"
            if (lineEnds_ && wordSinceLineEnd_) {  // a last line without its line feed
                wordSinceLineEnd_ = false;
                return "\n";
            }
            return {};
        }
        if (c == '\n') {
            ++begin_;
            ++line_;
            if (lineEnds_ && wordSinceLineEnd_) {
                wordSinceLineEnd_ = false;
                tokenLine_ = line_ - 1;
                return "\n";
            }
            continue;
        }
        if (isSpace(static_cast<char>(c))) {
            ++begin_;
            continue;
        }
        if (c == '#') {
            while (peekByte() >= 0 && block_[begin_] != '\n') ++begin_;
            continue;
        }
        break;
    }
    // A word: its bytes stay in the block from begin_ on; fill() moves them to
    // the front when more must be read.
    tokenLine_ = line_;
    wordSinceLineEnd_ = true;
    const bool quoted = block_[begin_] == '"';
    std::size_t length = 1;
    bool escaped = false;
    for (;;) {
        if (begin_ + length == end_ && !fill()) {
            if (quoted) fail("file ends inside a quoted string");
            break;
        }
        const char c = block_[begin_ + length];
        if (quoted) {
            ++length;
            if (c == '\n') ++line_;
            if (c == '"' && !escaped) break;
            escaped = c == '\\' && !escaped;
            continue;
        }
        if (isSpace(c)) break;
        ++length;
    }
    const std::string_view word(block_.data() + begin_, length);
    begin_ += length;
    return word;
}

std::string_view TokenReader::expect(std::string_view what) {
    const std::string_view word = next();
    if (word.empty()) fail("file ends inside " + std::string(what));
    return word;
}

void TokenReader::skipStatement(std::string_view what) {
    const std::string copy(what);  // the view may die with the next word
    while (expect(copy) != ";") {
    }
}

void TokenReader::skipBlock(std::string_view name) {
    const std::string copy(name);  // the view dies with the next word
    const std::string what = "'" + copy + "' (no 'END " + copy + "')";
    bool afterEnd = false;
    for (;;) {
        const std::string_view word = expect(what);
        if (afterEnd && word == copy) return;
        afterEnd = word == "END";
    }
}
