/*
 * Converts a net file into a tree file and, on request, writes the parasitics of that tree as
 * SPEF. convertCircuit settles the paths and the thread count, locks the circuit's folder if the
 * output goes there, opens the input, and then either sends the tree straight to standard output
 * or hands over to writeTreeFile, which commits its files in one step at the end. Pin numbers run
 * on from one conversion to the next through two global counters, loaded and written back by a
 * PinCounterScope.
 */
#include "commands/convert_command.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <thread>

#include "commands/net_file_opening.h"
#include "spef/spef_file.h"
#include "support/circuit_files.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/replacement_file.h"
#include "tree/tree_conversion.h"

std::int32_t pinCount = 1;
std::int32_t sourcePin = 0;

namespace {

std::optional<Failure> writeTreeFile(int netFd, const std::string& netPath,
                                     const std::string& treePath, std::string_view circuitName,
                                     unsigned jobs, const Topology& topology,
                                     NetFileContent& content, const SpefRequest* spef) {
    // The new text goes to a temporary file, so each return ahead of commitAll leaves an earlier
    // tree file in place.
    ReplacementFile treeFile(treePath);
    tellStaleRemoved(treeFile, notesOnStandardError());
    if (treeFile.fd() < 0) return treeFile.failure();
    // Lives until the function returns, so the counters move on even when the SPEF step or the
    // commit fails afterwards.
    PinCounterScope scope;
    const auto failure = convertNetFile(netFd, pathLabel(netPath), treeFile.fd(), treePath,
                                        circuitName, jobs, topology, scope.counters(), &content);
    if (failure) return failure;
    if (spef == nullptr) return commitAll({&treeFile});
    // The parasitics of the finished tree, before either file is put in place.
    std::optional<ReplacementFile> spefFile;
    // The tree has to be read under its temporary path: until the commit, treePath still names the
    // earlier file or none at all.
    const SpefSource source{netPath, pathLabel(netPath), treeFile.temporaryPath(), treePath,
                            std::string(circuitName)};
    SpefOptions options;
    options.jobs = jobs;
    const auto spefFailure = writeSpefFile(*spef, spefFile, source, options);
    // writeSpefFile may fail before it has created the file, so spefFile is tested before each
    // use.
    if (spefFile) tellStaleRemoved(*spefFile, notesOnStandardError());
    if (spefFailure) return spefFailure;
    // One call for both files, so that the tree and its SPEF are put in place together.
    return commitAll({&treeFile, spefFile ? &*spefFile : nullptr});
}

}  // namespace

// hardware_concurrency() may return 0 when the number of cores is unknown; max turns that into one
// thread.
unsigned resolvedJobs(unsigned jobs) {
    return jobs != 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
}

ConversionStatus transNonInvToInv(std::string circuitName, unsigned jobs,
                                  const Topology& topology) {
    return convertCircuit(circuitName, "", "", jobs, topology, nullptr);
}

ConversionStatus convertCircuit(const std::string& circuitName, const std::string& input,
                                const std::string& output, unsigned jobs, const Topology& topology,
                                const SpefRequest* spef) {
    jobs = resolvedJobs(jobs);
    const std::string netPath = input.empty() ? netPathOf(circuitName) : input;
    const std::string treePath = output.empty() ? treePathOf(circuitName) : output;

    // A run that writes into the circuit's folder has it to itself.
    DirectoryLock lock(notesOnStandardError());
    if (output.empty()) {
        if (auto failure = lock.lock(circuitFolderOf(circuitName), DirectoryLock::Mode::exclusive,
                                     /*missingIsFine=*/true)) {
            reportFailure(*failure);
            return ConversionStatus::failed;
        }
    }
    const int netFd = openNetFileOrSay(netPath, treePath == "-");
    if (netFd < 0) return ConversionStatus::netFileMissing;
    std::optional<Failure> failure;
    NetFileContent content;
    // Standard output cannot be replaced whole: if the conversion fails midway, part of the tree
    // may already have been written.
    if (treePath == "-") {
        PinCounterScope scope;
        failure =
            convertNetFile(netFd, pathLabel(netPath), STDOUT_FILENO, pathLabel(treePath, true),
                           circuitName, jobs, topology, scope.counters(), &content);
    } else {
        failure =
            writeTreeFile(netFd, netPath, treePath, circuitName, jobs, topology, content, spef);
    }
    ::close(netFd);
    if (failure) {
        reportFailure(*failure);
        return ConversionStatus::failed;
    }
    // Text without a single net: most likely another kind of file given by
    // mistake. The empty tree stands, as the conversion has always made it.
    if (content.text && !content.netRecord)
        reportNote(pathLabel(netPath), "warning: no NET record");
    return ConversionStatus::converted;
}
