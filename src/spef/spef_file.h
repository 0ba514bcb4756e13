#ifndef VELMORA_SPEF_SPEF_FILE_H_
#define VELMORA_SPEF_SPEF_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "design/name_spelling.h"
#include "spef/spef_writer.h"
#include "support/failure.h"
#include "support/replacement_file.h"

/// The trees a SPEF is written from: the net file at `netPath` and the tree
/// file converted from it, read back from `treePath` (the finished temporary
/// file), side by side; the labels name them in messages (an empty path, a
/// FIFO or device written in place, cannot be read back); `circuit` names
/// the design.
struct SpefSource {
    std::string netPath;
    std::string netLabel;
    std::string treePath;
    std::string treeLabel;
    std::string circuit;
};

/// How the nets are written: on `jobs` threads, with what an import knows of
/// its design beyond the net file, each in the net file's order of pins (the
/// pins' directions and layers), and its names' spelling (shared with its
/// netlist).
struct SpefOptions {
    unsigned jobs = 1;
    const PinDirections* directions = nullptr;
    const PinLayers* layers = nullptr;
    const NameSpelling* names = nullptr;
    const PinReaches* reaches = nullptr;  ///< the reach of each pin's shapes
};

/// Where a SPEF goes and with which wire values: what --spef asks for.
struct SpefRequest {
    std::string path;  ///< "-" for standard output
    WireValues wire;
};

/// Writes the wire parasitics of `source`'s trees as SPEF to `spefFd`
/// (`spefLabel` in messages), one net at a time. The date comes from
/// SOURCE_DATE_EPOCH when it is set (for reproducible files), else from the
/// clock.
std::optional<Failure> writeSpef(const SpefSource& source, int spefFd, const std::string& spefLabel,
                                 const WireValues& wire, const SpefOptions& options);

/// What --spef does beside a finished tree: opens `file` as the replacement
/// of the request's path (unless it is "-", standard output) and writes the
/// SPEF there, as writeSpef does. The caller commits `file` with the tree.
std::optional<Failure> writeSpefFile(const SpefRequest& request,
                                     std::optional<ReplacementFile>& file, const SpefSource& source,
                                     const SpefOptions& options);

#endif  // VELMORA_SPEF_SPEF_FILE_H_
