/*
 * Opens net files for reading, and separately peeks at a file's first bytes for the microns line.
 */
#include "net/net_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openNetFile(const std::string& netPath) {
    // The duplicate can be closed without closing standard input; both share one read position.
    return netPath == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                          : ::open(netPath.c_str(), O_RDONLY | O_CLOEXEC);
}

bool inMicrons(const std::string& netPath) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would block before fstat could reject
    // it.
    const int fd = ::open(netPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status {};
    // A FIFO's bytes are another reader's.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    char first[kMicronsLine.size()];
    std::size_t got = 0;
    // A read may return fewer bytes than asked; a file that ends early compares unequal by length.
    while (got < sizeof first) {
        const ssize_t n = ::read(fd, first + got, sizeof first - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return std::string_view(first, got) == kMicronsLine;
}
