#ifndef VELMORA_SUPPORT_BLOCK_LINES_H_
#define VELMORA_SUPPORT_BLOCK_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/input_stream.h"

/// The lines of an input (plain or gzip, see InputStream), read in one block
/// of fixed size: each line is handed out in place, without its line feed,
/// valid until the next call. A last line without a line feed is a line.
class BlockLines {
  public:
    enum class Result { line, end, tooLong, failed };

    /// Reads `fd`, which the caller owns; a line of over `longest` bytes is
    /// `tooLong`. With `gzipExpected`, a file without gzip's magic is refused.
    BlockLines(int fd, bool gzipExpected, std::size_t longest)
        : input_(fd, gzipExpected), block_(longest + 1) {}

    Result next(std::string_view& line);

    /// Lines handed out so far (the last one's number).
    std::uint64_t lines() const { return lines_; }
    /// Why the input failed (after Result::failed).
    const std::string& failure() const { return input_.failure(); }

  private:
    InputStream input_;
    std::vector<char> block_;
    std::size_t begin_ = 0;  // of the unread bytes in block_
    std::size_t end_ = 0;
    bool atEnd_ = false;
    std::uint64_t lines_ = 0;
};

#endif  // VELMORA_SUPPORT_BLOCK_LINES_H_
