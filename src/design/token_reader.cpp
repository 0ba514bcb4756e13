/*
 * Splits an input into words at white space, dropping comments that start with '#' and keeping
 * track of lines for error messages. The unread bytes are block_ from begin_ to end_; next takes
 * words from there and calls fill when they run out. Words are views into that block, so a caller
 * must copy one it needs beyond the next read. The expect and skip methods build on next and throw
 * through fail when the file ends too early.
 */
#include "design/token_reader.h"

#include "design/design_number.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Indexed by unsigned char, because a plain char of 0x80 or more may be negative.
constexpr auto kSpace = [] {
    std::array<bool, 256> space{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) space[c] = true;
    return space;
}();

}  // namespace

TokenReader::TokenReader(int fd, std::string path, bool lineEnds, std::size_t wordLimit)
    : input_(fd, InputStream::namedGzip(path)),
      path_(std::move(path)),
      lineEnds_(lineEnds),
      wordLimit_(wordLimit),
      block_(std::min(wordLimit, kInitialBlockSize)) {}

// A tokenLine_ of 0 means no word to blame, so the line reached is given instead.
void TokenReader::fail(std::string reason) const {
    throw DesignError({path_, tokenLine_ != 0 ? tokenLine_ : line_, std::move(reason)});
}

bool TokenReader::fill() {
    if (atEnd_) return false;
    // Moving the unread bytes to the front makes room, but it breaks views and indexes into the
    // block; only distances from begin_ stay good.
    if (begin_ > 0) {
        std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Still full after the move, so the bytes being kept take up the whole block: it doubles, up
    // to the word limit.
    if (end_ == block_.size()) {
        if (block_.size() >= wordLimit_) {
            tokenLine_ = line_;
            fail("word too long (over " + std::to_string(wordLimit_) + " bytes)");
        }
        block_.resize(std::min(wordLimit_, 2 * block_.size()));
    }
    const ssize_t got = input_.read(block_.data() + end_, block_.size() - end_);
    if (got < 0) throw DesignError({path_, 0, input_.failure()});
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
}

// A gzip stream has its checksum after the data, so damage may show only when the rest is read;
// the bytes themselves are dropped.
void TokenReader::finishCompressed() {
    if (!input_.compressed()) return;
    char scratch[1 << 14];
    for (;;) {
        const ssize_t got = input_.read(scratch, sizeof scratch);
        if (got < 0) throw DesignError({path_, 0, input_.failure()});
        if (got == 0) return;
    }
}

// Returns the byte as 0 to 255, so that 0xFF stays apart from the -1 for the end.
int TokenReader::peekByte() {
    if (begin_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(block_[begin_]);
}

// An empty view means the end of the file. With lineEnds_, a line that held a word also gives
// "\n", while blank and comment lines give nothing: "a # b", an empty line and "c" read as a,
// "\n", c, "\n".
std::string_view TokenReader::next() {
    // White space and comments.
    for (;;) {
        if (begin_ == end_ &&
            !fill()) {  // tokenLine_ stays the last word's, for "file ends inside"
            if (lineEnds_ && wordSinceLineEnd_) {  // a last line without its line feed
                wordSinceLineEnd_ = false;
                return "\n";
            }
            return {};
        }
        const char* const data = block_.data();
        std::size_t i = begin_;
        for (; i < end_ && kSpace[static_cast<unsigned char>(data[i])]; ++i) {
            if (data[i] != '\n') continue;
            ++line_;
            if (lineEnds_ && wordSinceLineEnd_) {
                begin_ = i + 1;
                wordSinceLineEnd_ = false;
                // line_ has already moved past this line feed, which belongs to the line before.
                tokenLine_ = line_ - 1;
                return "\n";
            }
        }
        begin_ = i;
        if (i == end_) continue;
        // Tested only where a word could start, so `a#b` is one word.
        if (data[i] != '#') break;
        while (peekByte() >= 0 && block_[begin_] != '\n') ++begin_;
    }
    // A word: its bytes stay in the block from begin_ on; fill() moves them to
    // the front when more must be read.
    tokenLine_ = line_;
    wordSinceLineEnd_ = true;
    if (block_[begin_] == '"') return quotedWord();
    std::size_t i = begin_ + 1;
    for (;;) {
        const char* const data = block_.data();
        while (i < end_ && !kSpace[static_cast<unsigned char>(data[i])]) ++i;
        if (i < end_) break;
        // The length outlives the move: a word from 100 to 105 lies from 0 to 5 after it, where
        // the old i would be wrong.
        const std::size_t length = i - begin_;
        const bool more = fill();  // moves the word to the front of the block
        i = begin_ + length;
        if (!more) break;
    }
    const std::string_view word(block_.data() + begin_, i - begin_);
    // The white space that ended the word stays unread, so that the next call counts its line
    // feed.
    begin_ = i;
    return word;
}

// Keeps both quotes in the word and may run over several lines; tokenLine_ stays at the opening
// one.
std::string_view TokenReader::quotedWord() {
    std::size_t length = 1;
    bool escaped = false;
    for (;;) {
        if (begin_ + length == end_ && !fill()) fail("file ends inside a quoted string");
        const char c = block_[begin_ + length];
        ++length;
        if (c == '\n') ++line_;
        if (c == '"' && !escaped) break;
        // A backslash that is itself escaped escapes nothing: `\"` goes on, `\\"` ends the string.
        escaped = c == '\\' && !escaped;
    }
    const std::string_view word(block_.data() + begin_, length);
    begin_ += length;
    return word;
}

std::string_view TokenReader::expect(std::string_view what) {
    const std::string_view word = next();
    // Even an empty quoted string has its two quotes, so an empty word can only be the end of the
    // file.
    if (word.empty()) fail("file ends inside " + std::string(what));
    return word;
}

std::optional<std::string> nameFault(std::string_view word, std::string_view kind) {
    if (!word.empty() && word.front() == '"') {
        return "the " + std::string(kind) + " name " + std::string(word) +
               " is a quoted string: names are never quoted";
    }
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return "the " + std::string(kind) + " name '" + std::string(word) +
                   "' holds a control character";
        }
        if (byte >= 0x80) {
            return "the " + std::string(kind) + " name '" + std::string(word) +
                   "' holds a byte beyond ASCII, which no timing analyser reads as a name";
        }
    }
    return std::nullopt;
}

std::string_view TokenReader::expectName(std::string_view what, std::string_view kind) {
    const std::string_view word = expect(what);
    if (auto fault = nameFault(word, kind)) fail(std::move(*fault));
    return word;
}

std::int64_t TokenReader::expectMicro(std::string_view what) {
    const std::string_view word = expect(what);
    const auto value = parseMicro(word);
    if (!value) fail(quoted(word) + " is not a number (in " + std::string(what) + ")");
    return *value;
}

void TokenReader::skipExtension() {
    while (!keywordIs(expect("BEGINEXT (no 'ENDEXT')"), "ENDEXT")) {
    }
}

void TokenReader::skipStatement(std::string_view what) {
    const std::string copy(what);  // the view may die with the next word
    // The semicolon must stand as a word of its own; `x;` does not end the statement.
    while (expect(copy) != ";") {
    }
}

void TokenReader::skipBlock(std::string_view name) {
    const std::string copy(name);  // the view dies with the next word
    const std::string what = "'" + copy + "' (no 'END " + copy + "')";
    bool afterEnd = false;
    for (;;) {
        // END and the name must be neighbours: for M1, "END PIN END M1" ends at the last word,
        // since PIN clears the flag. Testing before updating lets a block named END close with
        // "END END".
        const std::string_view word = expect(what);
        if (afterEnd && keywordIs(word, copy)) return;
        afterEnd = keywordIs(word, "END");
    }
}
