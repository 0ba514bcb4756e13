#ifndef VELMORA_NET_TO_TREE_H_
#define VELMORA_NET_TO_TREE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "failure.h"
#include "line_reader.h"
#include "output_buffer.h"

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
std::optional<ConversionFailure> convertNetToTree(LineReader& net, const std::string& netPath,
                                                  std::string_view circuitName, OutputBuffer& tree,
                                                  PinCounters& counters);

#endif  // VELMORA_NET_TO_TREE_H_
