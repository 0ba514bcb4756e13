#include "commands/net_file_opening.h"

#include <cerrno>
#include <cstdio>

#include "net/net_file.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/standard_output.h"

int openNetFileOrSay(const std::string& netPath, bool treeOnStandardOutput) {
    const int fd = openNetFile(netPath);
    if (fd >= 0) return fd;
    const int error = errno;
    // Standard output that carries the tree carries nothing else.
    if (treeOnStandardOutput) {
        std::fputs(("no file : " + netPath + "\n").c_str(), stderr);
    } else {
        writeStandardOutput("no file : " + netPath + "\n");
    }
    // "no file" says all when there is no such file; any other reason is news.
    if (error != ENOENT) reportFailure(openFailure(netPath, error));
    return -1;
}
