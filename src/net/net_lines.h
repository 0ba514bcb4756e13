#ifndef VELMORA_NET_LINES_H_
#define VELMORA_NET_LINES_H_

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "net/line_reader.h"
#include "net/record_scanner.h"
#include "support/failure.h"

/// Why `net` stopped handing out lines, if not at the end of the file: a read
/// error, or a word too long to keep on the line after `linesRead`.
inline std::optional<Failure> readerFailure(const LineReader& net, const std::string& netPath,
                                            std::uint64_t linesRead) {
    if (net.wordTooLong()) {
        return Failure{netPath, linesRead + 1,
                       "word too long (over " + std::to_string(net.wordLimit()) + " bytes)"};
    }
    if (!net.failure().empty()) return Failure{netPath, 0, net.failure()};
    return std::nullopt;
}

/// Hands each line of `lines`, a run of whole lines as LineReader hands them
/// out, to `consumer` (see scanNetLines); `number` is the line before the run's
/// first and is left at its last.
template <class Consumer>
std::optional<Failure> scanLineRun(std::string_view lines, std::uint64_t& number,
                                   Consumer& consumer) {
    const char* const end = lines.data() + lines.size();
    for (const char* line = lines.data(); line != end;) {
        RecordScanner scan(line);
        if (auto failure = consumer.line(scan, ++number)) return failure;
        line = scan.next();
    }
    return std::nullopt;
}

/// Hands every line of a net file, in order, to `consumer` as a RecordScanner
/// over its words and its physical line number (from 1):
///
///     std::optional<Failure> line(RecordScanner& scan, std::uint64_t number);
///     bool stopped() const;   // asked between blocks of lines
///
/// Every reader of net files goes through here, so all of them split lines,
/// count them and bound their memory the same way. Returns the consumer's
/// failure, or the reader's: a read error, or a word too long to keep.
template <class Consumer>
std::optional<Failure> scanNetLines(LineReader& net, const std::string& netPath,
                                    Consumer& consumer) {
    std::uint64_t number = 0;
    std::string_view lines;
    while (!consumer.stopped() && net.nextLines(lines)) {
        if (auto failure = scanLineRun(lines, number, consumer)) return failure;
    }
    return readerFailure(net, netPath, number);
}

#endif  // VELMORA_NET_LINES_H_
