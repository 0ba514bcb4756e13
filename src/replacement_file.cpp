/*
 * Creates a uniquely named temporary file with the target's permissions, then either renames it
 * over the target or unlinks it. The name is held both in the object and in pendingTemporary,
 * where the signal handler finds it, so a SignalBlock covers each stretch in which the file and
 * that pointer change.
 */
#include "replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file that a signal handler must remove; only one exists at a time.
const char* volatile pendingTemporary = nullptr;

// Raising the signal again under its default action makes the process end as killed by that
// signal, which its parent can see. This takes effect when the handler returns, as the signal is
// blocked while it runs.
extern "C" void removeTemporaryAndDie(int signalNumber) {
    if (const char* path = pendingTemporary) ::unlink(path);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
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
// pendingTemporary change together.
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

mode_t permissionsFor(const std::string& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target)
    : target_(std::move(target)), temporary_(target_ + ".XXXXXX") {
    installCleanupHandlers();
    const mode_t permissions = permissionsFor(target_);
    SignalBlock block;
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    pendingTemporary = temporary_.c_str();
    if (::fchmod(fd_, permissions) != 0) {
        error_ = errno;
        // The block inside discard nests in this one: it restores a mask that still holds the
        // signals back.
        discard();
    }
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::commit() {
    if (fd_ < 0) return false;
    const int fd = fd_;
    // Given up before the close, so that discard won't close the same descriptor again if it
    // fails.
    fd_ = -1;
    if (::close(fd) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    SignalBlock block;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ::unlink(temporary_.c_str());
    }
    pendingTemporary = nullptr;
    temporary_.clear();
    return error_ == 0;
}

void ReplacementFile::discard() {
    SignalBlock block;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        pendingTemporary = nullptr;
    }
}
