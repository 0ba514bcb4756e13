#ifndef VELMORA_SUPPORT_DIRECTORY_LOCK_H_
#define VELMORA_SUPPORT_DIRECTORY_LOCK_H_

#include <optional>
#include <string>

#include "support/failure.h"

/// A lock on a circuit's folder, held while the object lives: runs that
/// write there hold it exclusively and take turns, runs that read a pair of
/// files there hold it shared, so that a reader never sees one file of a
/// pair replaced and the other not.
///
/// It is flock on the folder itself, so that no lock file is left behind.
/// A folder the run may not read (write and search permission alone, which
/// is all a run needs) cannot be opened for that: there the lock is flock on
/// the file ".velmora.lock" in it, made by the first writer and left there.
///
/// A run that holds the lock exclusively also removes the temporary files
/// that runs killed without a chance to clean up left there (see
/// removeStaleTemporaries), and says how many bytes that freed.
class DirectoryLock {
  public:
    enum class Mode { shared, exclusive };

    /// `notes` tells of a wait and of a clean-up as they happen.
    explicit DirectoryLock(Notes notes) : notes_(std::move(notes)) {}
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    /// Locks the folder `path`; when another run holds it the other way,
    /// says so to the notes and waits. Fails when the folder cannot be
    /// locked; a file where the folder should be is named as such
    /// (`missingIsFine`: a folder that does not exist, or a file in its
    /// place, is no failure here, and nothing is locked).
    std::optional<Failure> lock(const std::string& path, Mode mode, bool missingIsFine = false);

  private:
    Notes notes_;
    int fd_ = -1;
};

/// Where `path` (a folder, or a file in one) meets a file where a folder
/// should be: the reason, naming that file, for a path that fails with
/// ENOTDIR; nothing when no such file is found.
std::optional<Failure> fileInPlaceOfFolder(const std::string& path);

/// Why `path` could not be opened, given the open's errno: a file where a
/// folder should be is named as such.
Failure openFailure(const std::string& path, int error);

#endif  // VELMORA_SUPPORT_DIRECTORY_LOCK_H_
