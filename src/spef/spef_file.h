#ifndef VELMORA_SPEF_SPEF_FILE_H_
#define VELMORA_SPEF_SPEF_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "design/name_spelling.h"
#include "spef/spef_writer.h"
#include "support/failure.h"
#include "support/replacement_file.h"

/// What an import knows of its design beyond the net file, each in the net
/// file's order of pins: the pins' directions and layers, and its names'
/// spelling (shared with its netlist).
struct SpefDesignFacts {
    const PinDirections* directions = nullptr;
    const PinLayers* layers = nullptr;
    const NameSpelling* names = nullptr;
};

/// Where a SPEF goes and with which wire values: what --spef asks for.
struct SpefRequest {
    std::string path;  ///< "-" for standard output
    WireValues wire;
};

/// Writes the wire parasitics of a circuit's trees as SPEF to `spefFd`: the
/// net file at `netPath` and the tree file converted from it, read back from
/// `treePath` (the finished temporary file), side by side, one net at a time.
/// `netLabel`, `treeLabel` and `spefLabel` name the files in messages. An
/// empty path (a FIFO or device written in place) cannot be read back. The
/// date comes from SOURCE_DATE_EPOCH when it is set (for reproducible files),
/// else from the clock. `jobs` threads write the nets' text, with an
/// import's `facts`.
std::optional<Failure> writeSpef(const std::string& netPath, const std::string& netLabel,
                                 const std::string& treePath, const std::string& treeLabel,
                                 int spefFd, const std::string& spefLabel, std::string_view circuit,
                                 const WireValues& wire, unsigned jobs,
                                 const SpefDesignFacts& facts = {});

/// What --spef does beside a finished tree: opens `file` as the replacement
/// of the request's path (unless it is "-", standard output) and writes the
/// SPEF there, as writeSpef does. The caller commits `file` with the tree.
std::optional<Failure> writeSpefFile(const SpefRequest& request,
                                     std::optional<ReplacementFile>& file,
                                     const std::string& netPath, const std::string& netLabel,
                                     const std::string& treePath, const std::string& treeLabel,
                                     std::string_view circuit, unsigned jobs,
                                     const SpefDesignFacts& facts = {});

#endif  // VELMORA_SPEF_SPEF_FILE_H_
