#include "net/net_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/failure.h"

namespace {

// The line goes out at once, before any diagnostic on standard error.
void writeOutputLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

std::string netPathOf(const std::string& circuitName) {
    return "./DATA/" + circuitName + "/" + circuitName + ".net";
}

std::string treePathOf(const std::string& circuitName) {
    return "./DATA/" + circuitName + "/" + circuitName + ".tre";
}

int openNetFile(const std::string& netPath) {
    const int fd = ::open(netPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int error = errno;
    writeOutputLine("no file : " + netPath);
    // "no file" says all when there is no such file; any other reason is news.
    if (error != ENOENT) reportFailure({netPath, 0, std::strerror(error)});
    return -1;
}
