#ifndef VELMORA_COMMANDS_IMPORT_COMMAND_H_
#define VELMORA_COMMANDS_IMPORT_COMMAND_H_

#include <optional>
#include <string>
#include <vector>

#include "routing/topology.h"
#include "spef/spef_file.h"
#include "tree/net_to_tree.h"

/// What `--from-def` or `--from-bookshelf` asks for.
struct ImportRequest {
    enum class Format { def, bookshelf };
    Format format = Format::def;
    std::string design;             ///< the DEF, or the Bookshelf .aux file
    std::vector<std::string> lefs;  ///< for a DEF
    std::string circuitName;
    unsigned jobs = 1;
    Topology topology;
    std::optional<SpefRequest> spef;  ///< also the trees' parasitics, as SPEF
    std::string horizontalLayer;      ///< with --wire-layers: the LEF layers of the wire
    std::string verticalLayer;
    std::string layerFile;  ///< --layer-rc FILE, with --wire-layers
    /// --spef without --rc or --wire-layers: the lowest horizontal and
    /// vertical routing layers above the pins' layer carry the wire.
    bool chooseLayers = false;
    std::string verilog;  ///< --verilog FILE ("-": standard output), for a DEF
};

enum class ImportStatus { imported, failed };

/// Reads the design, writes ./DATA/NAME/NAME.net (making ./DATA/NAME if need
/// be) and converts it into NAME.tre as the conversion does, numbering pins
/// with `counters`. Both files are replaced together, whole or not at all:
/// the net file is renamed into place once the tree is complete, then the
/// tree. Prints what was read on standard error, and any failure.
ImportStatus importDesign(const ImportRequest& request, PinCounters& counters);

#endif  // VELMORA_COMMANDS_IMPORT_COMMAND_H_
