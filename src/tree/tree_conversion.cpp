#include "tree/tree_conversion.h"

#include <cstring>

#include "net/line_reader.h"
#include "support/output_buffer.h"
#include "tree/parallel_conversion.h"
#include "tree/topology_conversion.h"

std::optional<ConversionFailure> convertNetFile(int netFd, const std::string& netPath, int treeFd,
                                                const std::string& treePath,
                                                std::string_view circuitName, unsigned jobs,
                                                const Topology& topology, PinCounters& counters) {
    std::optional<ConversionFailure> failure;
    int writeError = 0;
    if (topology.kind != Topology::Kind::star) {
        failure = convertWithTopology(netFd, netPath, circuitName, treeFd, counters, topology, jobs,
                                      writeError);
    } else if (jobs <= 1) {
        LineReader net(netFd);
        OutputBuffer tree(treeFd);
        failure = convertNetToTree(net, netPath, circuitName, tree, counters);
        // A failed write stops the conversion, so it is the failure to report;
        // after any other failure nothing more is written.
        if (tree.error() != 0 || (!failure && !tree.flush())) writeError = tree.error();
    } else {
        failure =
            convertInParallel(netFd, netPath, circuitName, treeFd, counters, jobs, writeError);
    }
    if (writeError != 0) return ConversionFailure{treePath, 0, std::strerror(writeError)};
    return failure;
}
