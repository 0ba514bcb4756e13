/*
 * Runs the structural check on one net file, writes its findings to standard output through a
 * buffer and turns the outcome into a status. The shared lock on the circuit's folder is taken
 * before the file is opened and is held until the function returns. A failure of the check itself
 * outranks a failed write, and both outrank the count of findings.
 */
#include "commands/check_command.h"

#include <unistd.h>

#include <cstring>

#include "check/net_checker.h"
#include "commands/net_file_opening.h"
#include "net/line_reader.h"
#include "support/circuit_files.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "support/standard_output.h"

CheckStatus checkCircuit(const std::string& circuitName, const std::string& input) {
    DirectoryLock lock(notesOnStandardError());
    // A file given as input need not lie in the circuit's folder, so only the default path takes
    // the lock.
    if (input.empty()) {
        if (auto failure = lock.lock(circuitFolderOf(circuitName), DirectoryLock::Mode::shared,
                                     /*missingIsFine=*/true)) {
            reportFailure(*failure);
            return CheckStatus::failed;
        }
    }
    const std::string netPath = pathLabel(input.empty() ? netPathOf(circuitName) : input);
    const int netFd = openNetFileOrSay(input.empty() ? netPathOf(circuitName) : input);
    if (netFd < 0) return CheckStatus::failed;

    LineReader net(netFd);
    net.expectGzip(InputStream::namedGzip(netPath));
    OutputBuffer out(STDOUT_FILENO);
    const auto result = checkNetFile(net, netPath, [&](const Finding& finding) {
        out.append(netPath);
        if (finding.line != 0) {  // 0: the whole file
            out.append(":");
            out.append(std::to_string(finding.line));
        }
        out.append(": ");
        out.append(messageOf(finding));
        out.append("\n");
    });
    ::close(netFd);
    // Flushed before the failure is looked at, so that findings made ahead of a read error still
    // come out.
    const bool written = out.flush();
    if (result.failure) {
        reportFailure(*result.failure);
        return CheckStatus::failed;
    }
    if (!written) {
        noteStandardOutputFailure(out.error());
        return CheckStatus::failed;
    }
    if (result.findings == 0) return CheckStatus::clean;
    reportNote(netPath,
               std::to_string(result.findings) + (result.findings == 1 ? " finding" : " findings"));
    return CheckStatus::findings;
}
