/*
 * Takes an exclusive flock on an open folder descriptor and keeps that descriptor, and so the
 * lock, until the object is destroyed.
 */
#include "support/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::optional<ConversionFailure> DirectoryLock::lock(const std::string& path, bool missingIsFine) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (missingIsFine && (error == ENOENT || error == ENOTDIR)) return std::nullopt;
        return ConversionFailure{path, 0, std::string("cannot lock: ") + std::strerror(error)};
    }
    // Tried without blocking first, so that the note can be printed before the wait; any other
    // error skips the wait and fails below.
    int result = ::flock(fd, LOCK_EX | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
        reportNote(path, "another velmora run is writing here: waiting for it to finish");
        while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
    }
    if (result != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(fd);
        return ConversionFailure{path, 0, std::string("cannot lock: ") + std::strerror(error)};
    }
    fd_ = fd;
    return std::nullopt;
}
