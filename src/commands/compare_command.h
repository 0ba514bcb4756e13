#ifndef VELMORA_COMMANDS_COMPARE_COMMAND_H_
#define VELMORA_COMMANDS_COMPARE_COMMAND_H_

#include <optional>
#include <string>
#include <vector>

#include "support/failure.h"

/// What `--compare-spef` asks for.
struct CompareRequest {
    std::string estimate;           ///< the SPEF to judge
    std::string reference;          ///< the SPEF it is judged against (an extraction)
    bool perNet = false;            ///< --nets: a TSV line a common net
    bool perSink = false;           ///< --sinks: a TSV line a common sink
    bool draw = false;              ///< --draw: an SVG of the three scatter plots
    std::vector<std::string> nets;  ///< only these nets, when not empty
    double sinkLoad = 0;            ///< fF on every sink pin, for the delays
};

enum class CompareStatus { compared, failed };

/// `velmora --compare-spef ESTIMATE REFERENCE`: reads the estimate whole into
/// its figures per net and sink (about 100 bytes a sink, its name included),
/// then streams the reference, and writes to standard output a summary of
/// KEY<TAB>VALUE lines (see velmora(5)), the TSV of --nets or --sinks, or
/// with --draw a picture of it (its points held too, 12 bytes each).
CompareStatus compareSpef(const CompareRequest& request);

#endif  // VELMORA_COMMANDS_COMPARE_COMMAND_H_
