/*
 * Cuts an input into lines inside one fixed buffer, refilling it only when the unread bytes hold
 * no line feed. Moving those bytes to the front overwrites earlier ones, which ends the life of
 * the line handed out before.
 */
#include "support/block_lines.h"

#include <algorithm>
#include <cstring>

BlockLines::Result BlockLines::next(std::string_view& line) {
    for (;;) {
        const char* start = block_.data() + begin_;
        const void* found = std::memchr(start, '\n', end_ - begin_);
        std::size_t length;
        if (found != nullptr) {
            length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        } else if (atEnd_) {
            if (begin_ == end_) return Result::end;
            length = end_ - begin_;  // a last line without its line feed
        } else {
            // Move what is left to the front and read more.
            std::memmove(block_.data(), start, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            if (end_ == block_.size()) {
                // Counted though not handed out, so that lines() gives the overlong line's number.
                ++lines_;
                return Result::tooLong;
            }
            const ssize_t got = input_.read(block_.data() + end_, block_.size() - end_);
            if (got < 0) return Result::failed;
            if (got == 0) atEnd_ = true;
            end_ += static_cast<std::size_t>(got);
            continue;
        }
        ++lines_;
        // A last line without a line feed has none to skip.
        begin_ += std::min(length + 1, end_ - begin_);
        line = std::string_view(start, length);
        return Result::line;
    }
}
