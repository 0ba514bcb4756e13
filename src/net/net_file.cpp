/*
 * Opens net input as a descriptor that exec closes.
 */
#include "net/net_file.h"

#include <fcntl.h>
#include <unistd.h>

// Closing the duplicate leaves descriptor 0 open.
int openNetFile(const std::string& netPath) {
    return netPath == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                          : ::open(netPath.c_str(), O_RDONLY | O_CLOEXEC);
}
