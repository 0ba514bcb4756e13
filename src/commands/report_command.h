#ifndef VELMORA_COMMANDS_REPORT_COMMAND_H_
#define VELMORA_COMMANDS_REPORT_COMMAND_H_

#include <optional>
#include <string>
#include <vector>

#include "parasitics/layered_wire.h"
#include "tree/tree_figures.h"

/// What `--report` asks for.
struct ReportRequest {
    std::string circuitName;
    std::string input;  ///< a path, "-" for standard input; empty: ./DATA/NAME/NAME.tre
    bool perNet = false;
    bool perSink = false;           ///< one line a sink, named from the net file
    std::vector<std::string> nets;  ///< only these nets, when not empty
    std::optional<ElmoreParameters> elmore;
    /// With --wire-layers: the wire on `choice`'s layers and the pins' layers,
    /// read from the DEF `design` that NAME was imported from and its `lefs`;
    /// each sink `sinkLoad` fF.
    bool layered = false;
    LayerChoice choice;
    std::string design;
    std::vector<std::string> lefs;
    double sinkLoad = 0;
};

enum class ReportStatus { reported, failed };

/// `velmora --report NAME`: reads the tree file, one net at a time, and writes
/// its figures to standard output: a summary of KEY<TAB>VALUE lines, or with
/// `perNet` a TSV table of one line a tree.
ReportStatus reportCircuit(const ReportRequest& request);

#endif  // VELMORA_COMMANDS_REPORT_COMMAND_H_
