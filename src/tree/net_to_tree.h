#ifndef VELMORA_NET_TO_TREE_H_
#define VELMORA_NET_TO_TREE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/line_reader.h"
#include "support/failure.h"
#include "support/output_buffer.h"

/// Where tree text goes: a descriptor, and the path that names it in messages.
struct TreeOutput {
    int fd = -1;
    std::string path;
};

/// The state that pin numbering carries from one record to the next.
struct PinCounters {
    std::int32_t pinCount = 1;   ///< the number the next pin receives
    std::int32_t sourcePin = 0;  ///< the number of the most recent source pin, 0 before any
};

/// Translates every line of the net file into tree-file text: the header for
/// `circuitName`, then TREE, Pin and ENDTREE lines, numbering pins with
/// `counters`, which it leaves as the last record left them. Stops at the
/// first failure: a read error, a word too long to keep, a coordinate out of
/// range, pin numbers exhausted, or a write error already seen by `tree`
/// (which the caller reports, as only it knows the tree path).
std::optional<Failure> convertNetToTree(LineReader& net, const std::string& netPath,
                                        std::string_view circuitName, OutputBuffer& tree,
                                        PinCounters& counters);

/// Writes the tree file's three header lines for `circuitName`.
void writeTreeHeader(std::string_view circuitName, OutputBuffer& tree);

/// Translates one run of whole lines, as LineReader hands them out, whose
/// first line is number `lineBefore` + 1, into tree-file lines (no header),
/// numbering pins with `counters`. Fails as convertNetToTree does.
std::optional<Failure> convertNetLines(std::string_view lines, std::uint64_t lineBefore,
                                       const std::string& netPath, OutputBuffer& tree,
                                       PinCounters& counters);

/// The failure when pin numbers run out, at `line` of the net file.
Failure pinNumbersExhausted(const std::string& netPath, std::uint64_t line);

/// What a run of lines does to the pin counters, found without converting it.
struct PinTally {
    std::uint64_t lines = 0;
    std::uint64_t pins = 0;        ///< Source and Sink records
    std::uint64_t lastSource = 0;  ///< 1 + the index among the pins of the last Source; 0: none
};

/// Counts the run's lines and pins exactly as convertNetLines sees them.
PinTally tallyPins(std::string_view lines);

/// The counters after a run with `tally`, starting from `counters`; pin
/// numbers past the 32-bit range stay at its end (the conversion fails there).
PinCounters countersAfter(const PinCounters& counters, const PinTally& tally);

#endif  // VELMORA_NET_TO_TREE_H_
