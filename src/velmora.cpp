#include "velmora.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "net/line_reader.h"
#include "net/net_file.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "tree/net_to_tree.h"
#include "tree/parallel_conversion.h"
#include "tree/replacement_file.h"
#include "tree/topology_conversion.h"

std::int32_t pinCount = 1;
std::int32_t sourcePin = 0;

namespace {

std::optional<ConversionFailure> writeTreeFile(int netFd, const std::string& netPath,
                                               const std::string& treePath,
                                               std::string_view circuitName, unsigned jobs,
                                               const Topology& topology) {
    ReplacementFile treeFile(treePath);
    if (treeFile.fd() < 0) return treeFile.failure();
    PinCounters counters{pinCount, sourcePin};
    std::optional<ConversionFailure> failure;
    int writeError = 0;
    if (topology.kind != Topology::Kind::star) {
        failure = convertWithTopology(netFd, netPath, circuitName, treeFile.fd(), counters,
                                      topology, jobs, writeError);
    } else if (jobs <= 1) {
        LineReader net(netFd);
        OutputBuffer tree(treeFile.fd());
        failure = convertNetToTree(net, netPath, circuitName, tree, counters);
        // A failed write stops the conversion, so it is the failure to report;
        // after any other failure nothing more is written.
        if (tree.error() != 0 || (!failure && !tree.flush())) writeError = tree.error();
    } else {
        failure = convertInParallel(netFd, netPath, circuitName, treeFile.fd(), counters, jobs,
                                    writeError);
    }
    pinCount = counters.pinCount;
    sourcePin = counters.sourcePin;
    if (writeError != 0) return ConversionFailure{treePath, 0, std::strerror(writeError)};
    if (failure) return failure;
    if (!treeFile.commit()) return treeFile.failure();
    return std::nullopt;
}

}  // namespace

ConversionStatus transNonInvToInv(std::string circuitName, unsigned jobs,
                                  const Topology& topology) {
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    const std::string netPath = netPathOf(circuitName);
    const std::string treePath = treePathOf(circuitName);

    const int netFd = openNetFile(netPath);
    if (netFd < 0) return ConversionStatus::netFileMissing;
    const auto failure = writeTreeFile(netFd, netPath, treePath, circuitName, jobs, topology);
    ::close(netFd);
    if (failure) {
        reportFailure(*failure);
        return ConversionStatus::failed;
    }
    return ConversionStatus::converted;
}
