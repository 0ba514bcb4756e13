/*
 * Converts one circuit's net file into a tree file, or onto standard output when the tree path is
 * "-". convertCircuit settles the thread count and both paths, opens the input, picks the output
 * route and closes the input again. The two process-wide counters are copied into a PinCounters
 * before a conversion and copied back after it, so a second circuit carries on the numbering of
 * the first. Nothing here locks them, so conversions in one process must run one after another.
 */
#include "velmora.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <thread>

#include "circuit_files.h"
#include "support/failure.h"
#include "tree/replacement_file.h"
#include "tree/tree_conversion.h"

std::int32_t pinCount = 1;
std::int32_t sourcePin = 0;

namespace {

std::optional<ConversionFailure> writeTreeFile(int netFd, const std::string& netPath,
                                               const std::string& treePath,
                                               std::string_view circuitName, unsigned jobs,
                                               const Topology& topology) {
    ReplacementFile treeFile(treePath);
    // Leaves before the counters are read, so a target that cannot be opened does not change the
    // numbering.
    if (treeFile.fd() < 0) return treeFile.failure();
    PinCounters counters{pinCount, sourcePin};
    const auto failure = convertNetFile(netFd, netPath, treeFile.fd(), treePath, circuitName, jobs,
                                        topology, counters);
    // Stored before the failure test: whatever numbers a failed conversion reached stay in force
    // for the next one.
    pinCount = counters.pinCount;
    sourcePin = counters.sourcePin;
    if (failure) return failure;
    if (!treeFile.commit()) return treeFile.failure();
    return std::nullopt;
}

}  // namespace

unsigned resolvedJobs(unsigned jobs) {
    // hardware_concurrency may return 0 when the core count is unknown; max turns that into one
    // thread.
    return jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
}

ConversionStatus transNonInvToInv(std::string circuitName, unsigned jobs,
                                  const Topology& topology) {
    return convertCircuit(circuitName, "", "", jobs, topology);
}

ConversionStatus convertCircuit(const std::string& circuitName, const std::string& input,
                                const std::string& output, unsigned jobs,
                                const Topology& topology) {
    jobs = resolvedJobs(jobs);
    const std::string netPath = input.empty() ? netPathOf(circuitName) : input;
    const std::string treePath = output.empty() ? treePathOf(circuitName) : output;

    const int netFd = openNetFileOrSay(netPath);
    if (netFd < 0) return ConversionStatus::netFileMissing;
    std::optional<ConversionFailure> failure;
    // Standard output cannot be swapped in whole like a file: what was written before a failure
    // has already gone out.
    if (treePath == "-") {
        PinCounters counters{pinCount, sourcePin};
        failure = convertNetFile(netFd, pathLabel(netPath), STDOUT_FILENO,
                                 pathLabel(treePath, true), circuitName, jobs, topology, counters);
        pinCount = counters.pinCount;
        sourcePin = counters.sourcePin;
    } else {
        failure = writeTreeFile(netFd, pathLabel(netPath), treePath, circuitName, jobs, topology);
    }
    ::close(netFd);
    if (failure) {
        reportFailure(*failure);
        return ConversionStatus::failed;
    }
    return ConversionStatus::converted;
}
