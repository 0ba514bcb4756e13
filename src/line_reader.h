#ifndef VELMORA_LINE_READER_H_
#define VELMORA_LINE_READER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "record_scanner.h"

/// Streams a file descriptor in large blocks, handing out runs of whole lines,
/// so that memory stays the size of one block (or of the longest line, if
/// longer) whatever the size of the file.
class LineReader {
  public:
    static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;

    explicit LineReader(int fd, std::size_t blockSize = kDefaultBlockSize);

    /// Sets `lines` to the next run of one or more whole lines, each ending with
    /// a line feed; a last line without one is given one. The view stays valid
    /// until the next call, and has the readable bytes around it that a
    /// RecordScanner needs (kScannerLeadIn before, kScannerPadding after). Returns false at the
    /// end of the file or on a read error (see `error`).
    bool nextLines(std::string_view& lines);

    /// The errno of the read that failed, or 0.
    int error() const { return error_; }

  private:
    bool fill();
    // The block: a lead-in byte, the data, a spare byte for a missing final
    // line feed, and the padding that the scanner reads into.
    char* data() { return block_.data() + kScannerLeadIn; }
    std::size_t capacity() const { return block_.size() - kScannerLeadIn - 1 - kScannerPadding; }

    int fd_;
    std::vector<char> block_;
    std::size_t begin_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // one past the last byte read
    std::size_t scanned_ = 0;  // bytes from begin_ known to hold no line feed
    bool atEnd_ = false;
    int error_ = 0;
};

#endif  // VELMORA_LINE_READER_H_
