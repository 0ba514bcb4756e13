#include "support/replacement_file.h"

#include "support/stale_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "support/cleanup_signals.h"

namespace {

// The temporary files that a signal handler must remove: an import writes
// the net file and the tree file at once. Lock-free atomics, so that the
// handler reads each slot whole.
constexpr std::size_t kMaxPendingTemporaries = 8;
std::atomic<const char*> pendingTemporaries[kMaxPendingTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void removeTemporaryAndDie(int signalNumber) {
    for (auto& slot : pendingTemporaries) {
        if (const char* path = slot.load()) ::unlink(path);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Called with the cleanup signals blocked.
void notePending(const char* path) {
    for (auto& slot : pendingTemporaries) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path)) return;
    }
    std::abort();  // more replacement files alive at once than the program ever makes
}

void forgetPending(const char* path) {
    for (auto& slot : pendingTemporaries) {
        const char* expected = path;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

void installCleanupHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signalNumber : kCleanupSignals) {
        struct sigaction action {};
        struct sigaction previous {};
        ::sigaction(signalNumber, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // keep what the caller chose to ignore
        action.sa_handler = removeTemporaryAndDie;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// Holds the cleanup signals back while the temporary file and its record in
// pendingTemporaries change together.
class SignalBlock {
  public:
    SignalBlock() {
        sigset_t set;
        ::sigemptyset(&set);
        for (int signalNumber : kCleanupSignals) ::sigaddset(&set, signalNumber);
        ::sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_;
};

// The file that `path` names once symbolic links are followed; it need not
// exist (a dangling link names the file to create). Sets `error` on a loop.
std::string followLinks(std::string path, int& error) {
    constexpr int kMaxLinks = 40;  // as the kernel allows
    for (int followed = 0; followed < kMaxLinks; ++followed) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        // The link may change between lstat and readlink: a target that fills
        // the buffer may have been cut short, so it is read again, larger.
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        ssize_t length;
        while ((length = ::readlink(path.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(length) == target.size()) {
            target.resize(2 * target.size());
        }
        if (length < 0) {
            error = errno;
            return path;
        }
        target.resize(static_cast<std::size_t>(length));
        if (!target.empty() && target.front() != '/') {
            const auto slash = path.rfind('/');
            if (slash != std::string::npos) target.insert(0, path, 0, slash + 1);
        }
        path = std::move(target);
    }
    error = ELOOP;
    return path;
}

mode_t permissionsFor(const std::string& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& path) : path_(path) {
    target_ = followLinks(path, error_);
    if (error_ != 0) return;
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode))) {
        // Replacing a device node or a FIFO would destroy what the user
        // pointed the tree at; writing into it is what they mean.
        inPlace_ = true;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) error_ = errno;
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        reason_ = "not a regular file, FIFO or character device";
        return;
    }
    // Writing through the path would fail on a file the user may not write;
    // so does replacing it, although the directory would allow the rename.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        error_ = EACCES;
        return;
    }
    createTemporary(exists ? &existing : nullptr);
}

void ReplacementFile::createTemporary(const struct stat* existing) {
    installCleanupHandlers();
    const mode_t permissions = permissionsFor(target_);
    // What runs killed while writing this file left beside it: no other
    // run's lock guards it, so the next run that writes it cleans it.
    staleRemoved_ = removeStaleTemporariesOf(target_);
    temporary_ = target_ + kTemporaryInfix + "XXXXXX";
    SignalBlock block;
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        temporary_.clear();  // nothing was created that is ours to remove
        const auto slash = target_.rfind('/');
        failurePath_ = slash == std::string::npos ? "." : target_.substr(0, slash);
        reason_ = std::string("cannot create a temporary file: ") + std::strerror(error_);
        return;
    }
    notePending(temporary_.c_str());
    // A new file of its own: no other run holds it yet.
    lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lockFd_ >= 0) (void)::flock(lockFd_, LOCK_EX | LOCK_NB);
    // The owner first: changing it clears the set-user-ID bits that the
    // permissions then restore. Only root may give a file away; for anyone
    // else a failure here just leaves the new file theirs.
    if (existing != nullptr) {
        struct stat created {};
        if (::fstat(fd_, &created) == 0 &&
            (created.st_uid != existing->st_uid || created.st_gid != existing->st_gid)) {
            if (::fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
                (void)::fchown(fd_, static_cast<uid_t>(-1), existing->st_gid);
            }
        }
    }
    if (::fchmod(fd_, permissions) != 0) {
        error_ = errno;
        discard();
    }
}

Failure ReplacementFile::failure() const {
    return {failurePath_.empty() ? path_ : failurePath_, 0,
            reason_.empty() ? std::strerror(error_ != 0 ? error_ : EIO) : reason_};
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::close() {
    if (closed_) return true;
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    closed_ = true;
    return true;
}

bool ReplacementFile::commit() {
    if (!close()) return false;
    if (inPlace_) return true;
    SignalBlock block;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ::unlink(temporary_.c_str());
    }
    forgetPending(temporary_.c_str());
    temporary_.clear();
    releaseLock();
    return error_ == 0;
}

void ReplacementFile::releaseLock() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

namespace {

// The old file at a path, kept by a hard link beside it while files are
// renamed together, locked as a temporary file is.
class KeptFile {
  public:
    // Keeps what `target` holds now; `existed` says whether there was a file.
    explicit KeptFile(const std::string& target) : target_(target) {
        struct stat status {};
        existed_ = ::lstat(target.c_str(), &status) == 0;
        if (!existed_ || !S_ISREG(status.st_mode)) return;
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
                             static_cast<std::uint64_t>(status.st_ino);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = target + kTemporaryInfix;
            for (int k = 0; k < 6; ++k) {
                seed = seed * 6364136223846793005u + 1442695040888963407u;
                name.push_back(kLetters[(seed >> 33) % 62]);
            }
            if (::link(target.c_str(), name.c_str()) == 0) {
                link_ = std::move(name);
                lockFd_ = ::open(link_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                if (lockFd_ >= 0) (void)::flock(lockFd_, LOCK_EX | LOCK_NB);
                return;
            }
            if (errno != EEXIST) return;  // no hard links here: nothing to go back to
        }
    }
    ~KeptFile() {
        if (!link_.empty()) ::unlink(link_.c_str());
        if (lockFd_ >= 0) ::close(lockFd_);
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // Puts the old file back at the target (or removes the new one, where
    // there was no file): after a later rename of the same commit failed.
    void restore() {
        if (!link_.empty()) {
            if (::rename(link_.c_str(), target_.c_str()) == 0) link_.clear();
        } else if (!existed_) {
            ::unlink(target_.c_str());
        }
    }

  private:
    std::string target_;
    std::string link_;
    int lockFd_ = -1;
    bool existed_ = false;
};

}  // namespace

std::optional<Failure> commitAll(std::initializer_list<ReplacementFile*> files) {
    for (ReplacementFile* file : files) {
        if (file != nullptr && !file->close()) return file->failure();
    }
    // One window: a signal cannot fall between the renames.
    SignalBlock block;
    std::vector<std::unique_ptr<KeptFile>> kept;
    for (ReplacementFile* file : files) {
        kept.push_back(file != nullptr && !file->inPlace_
                           ? std::make_unique<KeptFile>(file->target_)
                           : nullptr);
    }
    std::size_t index = 0;
    for (ReplacementFile* file : files) {
        if (file != nullptr && !file->commit()) {
            for (std::size_t k = 0; k < index; ++k) {
                if (kept[k]) kept[k]->restore();
            }
            return file->failure();
        }
        ++index;
    }
    return std::nullopt;
}

void ReplacementFile::discard() {
    SignalBlock block;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forgetPending(temporary_.c_str());
        temporary_.clear();
    }
    releaseLock();
}

void tellStaleRemoved(const ReplacementFile& file, const Notes& notes) {
    if (file.staleRemoved().files != 0)
        notes(file.path(), removedText(file.staleRemoved(), "of it"));
}
