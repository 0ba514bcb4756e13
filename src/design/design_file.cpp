/*
 * Opens a path read-only, rejects directories and records the size of regular files.
 */
#include "design/design_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "design/design_error.h"

DesignFile::DesignFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        throw DesignError({path, 0, std::string("cannot open: ") + std::strerror(error)});
    }
    struct stat status {};
    // The destructor does not run when the constructor throws, hence the close here.
    if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd_);
        throw DesignError({path, 0, "cannot read: Is a directory"});
    }
    if (S_ISREG(status.st_mode)) size_ = static_cast<std::uint64_t>(status.st_size);
}

DesignFile::~DesignFile() {
    ::close(fd_);
}
