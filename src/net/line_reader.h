#ifndef VELMORA_LINE_READER_H_
#define VELMORA_LINE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/long_line.h"
#include "net/record_scanner.h"
#include "support/input_stream.h"

/// What a net file holds, as far as telling an empty circuit (no text at
/// all) from a file that is no net file (text, but no NET record) needs.
struct NetFileContent {
    bool text = false;       ///< a line with a character other than a space
    bool netRecord = false;  ///< a line whose first word is NET
};

/// Streams a file descriptor in large blocks, handing out runs of whole lines.
/// A line ends at a line feed, at CR LF, or at a carriage return alone; a
/// UTF-8 byte-order mark at the start of the file is skipped. A gzip file is
/// read decompressed; a NUL byte stops reading (see InputStream).
/// Memory stays bounded whatever the file: a line longer than a block is
/// handed out as its LongLine digest, never held whole.
class LineReader {
  public:
    static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;
    static constexpr std::size_t kDefaultWordLimit = std::size_t{1} << 20;

    explicit LineReader(int fd, std::size_t blockSize = kDefaultBlockSize,
                        std::size_t wordLimit = kDefaultWordLimit);

    /// Sets `lines` to the next run of one or more whole lines, each ending with
    /// a line feed; a last line without one is given one. The view stays valid
    /// until the next call, and has the readable bytes around it that a
    /// RecordScanner needs (kScannerLeadIn before, kScannerPadding after).
    /// Returns false at the end of the file, on a read error (see `error`) and
    /// when a word that must be kept is too long (see `wordTooLong`).
    bool nextLines(std::string_view& lines);

    /// Has every line handed out also noted in `content` (until a NET record
    /// is seen): how a conversion tells a file given by mistake.
    void watchContent(NetFileContent* content) { content_ = content; }

    /// Refuses a file without the gzip magic bytes: for one named ".gz"
    /// (see InputStream), the rule of every input. Before the first read.
    void expectGzip(bool expected) { input_.expectGzip(expected); }

    /// Why reading failed (a read error, a corrupt gzip file, a NUL byte), or
    /// empty.
    const std::string& failure() const { return input_.failure(); }

    /// True when reading stopped at a net name or coordinate of more than
    /// `wordLimit` bytes, on the line after the last one handed out.
    bool wordTooLong() const { return wordTooLong_; }
    std::size_t wordLimit() const { return wordLimit_; }

  private:
    bool nextLinesOfBlock(std::string_view& lines);
    void noteContent(std::string_view lines);
    bool readMore();
    void endLinesAtLoneCarriageReturns(std::size_t from);
    bool skipByteOrderMark();
    bool handOutLongLine(std::string_view& lines);
    bool endLongLineAtCarriageReturn(std::string_view& lines);
    // The block: a lead-in byte, the data, a spare byte for a missing final
    // line feed, and the padding that the scanner reads into.
    char* data() { return block_.data() + kScannerLeadIn; }
    std::size_t capacity() const { return block_.size() - kScannerLeadIn - 1 - kScannerPadding; }

    InputStream input_;
    std::size_t wordLimit_;
    std::vector<char> block_;
    LongLine longLine_;
    std::size_t begin_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // one past the last byte read
    std::size_t scanned_ = 0;  // bytes from begin_ known to hold no line feed
    bool atEnd_ = false;
    bool startChecked_ = false;  // for a byte-order mark
    std::string carry_;          // bytes read ahead, handed out before the next read
    bool wordTooLong_ = false;
    bool failed_ = false;
    NetFileContent* content_ = nullptr;
};

#endif  // VELMORA_LINE_READER_H_
