#include "support/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/stale_temporaries.h"

namespace {

constexpr const char* kLockFileName = ".velmora.lock";

// The descriptor to lock `path` by: the folder, or its lock file where the
// folder cannot be read. -1 with errno set when neither opens; -1 with errno
// 0 for a reader in an unreadable folder that no writer has locked yet.
int lockTarget(const std::string& path, DirectoryLock::Mode mode) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    const std::string file = path + "/" + kLockFileName;
    if (mode == DirectoryLock::Mode::exclusive) {
        return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    }
    const int lockFile = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lockFile < 0 && errno == ENOENT) errno = 0;
    return lockFile;
}

}  // namespace

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::optional<Failure> fileInPlaceOfFolder(const std::string& path) {
    // The first prefix of the path that exists and is not a folder.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        struct stat status {};
        if (::stat(prefix.c_str(), &status) != 0) return std::nullopt;
        if (!S_ISDIR(status.st_mode)) {
            return Failure{prefix, 0, "a file where a folder should be"};
        }
        if (slash == std::string::npos) return std::nullopt;
    }
}

Failure openFailure(const std::string& path, int error) {
    if (error == ENOTDIR) {
        if (auto failure = fileInPlaceOfFolder(path)) return *failure;
    }
    return {path, 0, std::strerror(error)};
}

std::optional<Failure> DirectoryLock::lock(const std::string& path, Mode mode, bool missingIsFine) {
    const int fd = lockTarget(path, mode);
    if (fd < 0) {
        const int error = errno;
        if (error == 0) return std::nullopt;  // nobody has locked it: nothing to wait for
        if (missingIsFine && (error == ENOENT || error == ENOTDIR)) return std::nullopt;
        if (error == ENOTDIR) {
            if (auto failure = fileInPlaceOfFolder(path)) return failure;
        }
        return Failure{path, 0, std::string("cannot lock: ") + std::strerror(error)};
    }
    const int operation = mode == Mode::exclusive ? LOCK_EX : LOCK_SH;
    int result = ::flock(fd, operation | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
        if (notes_) {
            notes_(path, mode == Mode::exclusive
                             ? "another velmora run is writing here: waiting for it to finish"
                             : "another velmora run is writing here: waiting for it to finish "
                               "before reading");
        }
        while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
        }
    }
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        return Failure{path, 0, std::string("cannot lock: ") + std::strerror(error)};
    }
    fd_ = fd;
    if (mode == Mode::exclusive) {
        const StaleTemporaries removed = removeStaleTemporaries(path);
        if (removed.files != 0 && notes_) notes_(path, removedText(removed));
    }
    return std::nullopt;
}
