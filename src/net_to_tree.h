#ifndef VELMORA_NET_TO_TREE_H_
#define VELMORA_NET_TO_TREE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line_reader.h"
#include "output_buffer.h"

/// Why a conversion stopped: the file concerned, the physical line (0 when the
/// failure concerns the whole file) and the reason, for "file:line: reason".
struct ConversionFailure {
    std::string file;
    std::uint64_t line = 0;
    std::string reason;
};

/// Translates every line of the net file into tree-file text: the header for
/// `circuitName`, then TREE, Pin and ENDTREE lines, numbering pins with
/// `pinCount` and `sourcePin`. Stops at the first failure: a read error, a
/// coordinate out of range, pin numbers exhausted, or a write error already
/// seen by `tree` (which the caller reports, as only it knows the tree path).
std::optional<ConversionFailure> convertNetToTree(LineReader& net, const std::string& netPath,
                                                  std::string_view circuitName, OutputBuffer& tree);

#endif  // VELMORA_NET_TO_TREE_H_
