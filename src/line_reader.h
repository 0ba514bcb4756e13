#ifndef VELMORA_LINE_READER_H_
#define VELMORA_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// Streams the lines of a file descriptor through one reusable block, so that
/// memory stays the size of the block (or of the longest line, if longer).
class LineReader {
  public:
    static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;

    explicit LineReader(int fd, std::size_t blockSize = kDefaultBlockSize);

    /// Sets `line` to the next line, without its line feed and without one
    /// carriage return at its end (so CR LF and LF files read alike). The view
    /// stays valid until the next call. A last line without a line feed counts.
    /// Returns false at the end of the file or on a read error (see `error`).
    bool next(std::string_view& line);

    /// The errno of the read that failed, or 0.
    int error() const { return error_; }

    /// The physical line number of the last line returned, from 1.
    std::uint64_t lineNumber() const { return lineNumber_; }

  private:
    bool fill();

    int fd_;
    std::vector<char> block_;
    std::size_t begin_ = 0;    // first unread byte
    std::size_t end_ = 0;      // one past the last byte read
    std::size_t scanned_ = 0;  // bytes from begin_ already known to hold no line feed
    bool atEnd_ = false;
    int error_ = 0;
    std::uint64_t lineNumber_ = 0;
};

#endif  // VELMORA_LINE_READER_H_
