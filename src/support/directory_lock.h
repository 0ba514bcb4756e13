#ifndef VELMORA_SUPPORT_DIRECTORY_LOCK_H_
#define VELMORA_SUPPORT_DIRECTORY_LOCK_H_

#include <optional>
#include <string>

#include "support/failure.h"

/// An exclusive lock on a folder (flock on the folder itself, so that no lock
/// file is ever left behind), held while the object lives: two runs that
/// write into one circuit's folder take turns, and the pair of files there
/// always comes from one run.
class DirectoryLock {
  public:
    DirectoryLock() = default;
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    /// Locks the folder `path`; when another process holds it, says so on
    /// standard error and waits. Fails when the folder cannot be opened or
    /// locked (`missingIsFine`: a folder that does not exist is no failure,
    /// and nothing is locked).
    std::optional<ConversionFailure> lock(const std::string& path, bool missingIsFine = false);

  private:
    int fd_ = -1;
};

#endif  // VELMORA_SUPPORT_DIRECTORY_LOCK_H_
