#ifndef VELMORA_DESIGN_TOKEN_READER_H_
#define VELMORA_DESIGN_TOKEN_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design_error.h"
#include "design/pin_facts.h"
#include "support/file_io.h"
#include "support/input_stream.h"

/// Whether `word` is the LEF or DEF keyword `keyword` (given in capitals):
/// keywords and their values match in any letter case, names never do.
inline bool keywordIs(std::string_view word, std::string_view keyword) {
    return equalIgnoringCase(word, keyword);
}

/// The direction a DIRECTION statement's word gives: INPUT, OUTPUT (TRISTATE
/// or not), INOUT or FEEDTHRU, in any case; unknown for any other.
inline PinDirection pinDirectionOf(std::string_view word) {
    if (keywordIs(word, "INPUT")) return PinDirection::input;
    if (keywordIs(word, "OUTPUT")) return PinDirection::output;
    if (keywordIs(word, "INOUT") || keywordIs(word, "FEEDTHRU")) return PinDirection::inout;
    return PinDirection::unknown;
}

/// What is wrong with `word` as a name of a `kind` ("component", "net",
/// ...): a quoted string, a control character, which the net file could not
/// hold, or a byte beyond ASCII, which no timing analyser's SPEF or netlist
/// reads; nothing when it is a name.
std::optional<std::string> nameFault(std::string_view word, std::string_view kind);

/// Streams a LEF, DEF or Bookshelf file (plain or gzip, see InputStream) in blocks and hands out
/// its words: runs of characters between white space. A word that starts with '#' starts a comment,
/// which runs to the end of the line; a word that starts with '"' runs to the next '"' not escaped
/// by a backslash, spaces and '#' included. Memory stays bounded: the block starts small and grows
/// while one word fills it, up to `wordLimit`; a longer word is an error.
class TokenReader {
  public:
    static constexpr std::size_t kDefaultWordLimit = std::size_t{1} << 20;
    static constexpr std::size_t kInitialBlockSize = std::size_t{1} << 16;

    /// Reads `fd`, which the caller owns; `path` names it in errors. With
    /// `lineEnds`, every line end that follows a word is handed out as the
    /// word "\n" (for line-based files).
    TokenReader(int fd, std::string path, bool lineEnds = false,
                std::size_t wordLimit = kDefaultWordLimit);

    /// The next word, valid until the next call; an empty view at the end of
    /// the file. Throws DesignError on a read error or a word too long.
    std::string_view next();

    /// The next word, which must exist: the end of the file throws DesignError
    /// "file ends inside WHAT".
    std::string_view expect(std::string_view what);

    /// The line of the word last handed out (from 1).
    std::uint64_t line() const { return tokenLine_; }
    const std::string& path() const { return path_; }

    /// Throws DesignError with this file and the current line.
    [[noreturn]] void fail(std::string reason) const;

    /// The next word, which must be a name of a `kind` ("component", "net",
    /// ...): never a quoted string, and free of control characters, which
    /// the net file could not hold.
    std::string_view expectName(std::string_view what, std::string_view kind);

    /// The next word as a plain decimal of 10^-6 units (parseMicro), which it
    /// must be: anything else is "'WORD' is not a number (in WHAT)".
    std::int64_t expectMicro(std::string_view what);

    /// After the file's last statement: a gzip file is read to its end, so
    /// that a cut one is an error even when the text it gives is whole.
    void finishCompressed();

    /// Skips a BEGINEXT ... ENDEXT extension, whose BEGINEXT was just read.
    void skipExtension();

    /// Skips words up to and including the next ";". `what` names the
    /// statement for the error when the file ends first.
    void skipStatement(std::string_view what);

    /// Skips words up to and including the pair `END name`.
    void skipBlock(std::string_view name);

  private:
    bool fill();  // reads more after the unread bytes; false at the end
    int peekByte();
    std::string_view quotedWord();

    InputStream input_;
    std::string path_;
    bool lineEnds_;
    std::size_t wordLimit_;
    std::vector<char> block_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool wordSinceLineEnd_ = false;
    std::uint64_t line_ = 1;
    std::uint64_t tokenLine_ = 0;
};

#endif  // VELMORA_DESIGN_TOKEN_READER_H_
