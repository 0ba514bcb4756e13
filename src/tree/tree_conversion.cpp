/*
 * Sends a net file down one of three paths: any topology but the star goes to convertWithTopology
 * whatever `jobs` is, a star with more than one job goes to convertInParallel, and the remaining
 * case streams lines through the two buffers here on the calling thread.
 */
#include "tree/tree_conversion.h"

#include <cstring>

#include "net/line_reader.h"
#include "support/output_buffer.h"
#include "tree/parallel_conversion.h"
#include "tree/topology_conversion.h"

std::optional<Failure> convertNetFile(int netFd, const std::string& netPath, int treeFd,
                                      const std::string& treePath, std::string_view circuitName,
                                      unsigned jobs, const Topology& topology,
                                      PinCounters& counters, NetFileContent* content) {
    const TreeOutput output{treeFd, treePath};
    if (topology.kind != Topology::Kind::star) {
        return convertWithTopology(netFd, netPath, circuitName, output, counters, topology, jobs,
                                   kMaxTopologyNetPins, 0, content);
    }
    if (jobs > 1) {
        return convertInParallel(netFd, netPath, circuitName, output, counters, jobs,
                                 kDefaultChunkBytes, content);
    }
    LineReader net(netFd);
    net.watchContent(content);
    net.expectGzip(InputStream::namedGzip(netPath));
    OutputBuffer tree(treeFd);
    const auto failure = convertNetToTree(net, netPath, circuitName, tree, counters);
    // A failed write stops the conversion, so it is the failure to report;
    // after any other failure nothing more is written.
    if (tree.error() != 0 || (!failure && !tree.flush())) {
        return Failure{treePath, 0, std::strerror(tree.error())};
    }
    return failure;
}
