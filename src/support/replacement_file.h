#ifndef VELMORA_SUPPORT_REPLACEMENT_FILE_H_
#define VELMORA_SUPPORT_REPLACEMENT_FILE_H_

#include <sys/stat.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "support/failure.h"
#include "support/stale_temporaries.h"

/// A new version of a file, written to a temporary file beside it and renamed
/// over it only by `commit`, so that readers see the old file or the whole new
/// one. The temporary file is removed if the object dies uncommitted, and also
/// when a signal of kCleanupSignals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, ...)
/// ends the process meanwhile.
///
/// A symbolic link at the path is followed: the file it points to is
/// replaced (created, for a dangling link) and the link stays. A hard link
/// cannot survive the rename: the path gets a new file, other links keep the
/// old contents. A FIFO or a character device there (/dev/null, a terminal,
/// a pipe read by another program) is written in place instead, as it cannot
/// be replaced; any other kind of file is refused.
/// What a temporary file's name adds to its target's, before six random
/// letters and digits: a name no user gives a file of their own, so that
/// removing stale ones (removeStaleTemporaries) touches only velmora's.
inline constexpr const char* kTemporaryInfix = ".velmora-";

class ReplacementFile {
  public:
    /// Creates the temporary file "<target>.velmora-XXXXXX" beside the file that
    /// `path` names, with that file's owner (where allowed) and permissions,
    /// or with those a plain create would give; or opens a FIFO or character
    /// device there for writing. Fails (see `failure`) when that file exists
    /// and the user may not write it, on a link loop, on any other kind of
    /// file, and when the directory refuses the temporary file.
    explicit ReplacementFile(const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// The temporary file to write to, or -1 when it could not be created.
    int fd() const { return fd_; }

    /// The temporary file's path, to read back what was written; empty for
    /// a file written in place (a FIFO or device cannot be read back).
    const std::string& temporaryPath() const { return temporary_; }

    /// Closes the temporary file (or the file written in place) and checks
    /// the close: a network file system may report a full disk only then.
    /// Returns false (see `failure`) and removes the temporary file when it
    /// fails. Done again, it does nothing.
    bool close();

    /// Closes the temporary file, if `close` has not, and renames it over the
    /// target. Returns false (see `failure`) and removes the temporary file
    /// when either step fails.
    bool commit();

    /// The errno of the step that failed, or 0 (also when `failure` has a
    /// reason of its own).
    int error() const { return error_; }

    /// What failed: the path concerned and why.
    Failure failure() const;

    /// The temporaries of this file that runs killed while writing it left
    /// beside it, removed before this one was made (the command tells).
    const StaleTemporaries& staleRemoved() const { return staleRemoved_; }
    /// The path as given, for messages.
    const std::string& path() const { return path_; }

  private:
    friend std::optional<Failure> commitAll(std::initializer_list<ReplacementFile*>);

    void releaseLock();
    void discard();

    bool openInPlace(const std::string& path);
    void createTemporary(const struct stat* existing);

    std::string path_;  // as given, for messages
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    std::string failurePath_;  // when not the given path
    std::string reason_;       // when errno does not say it
    bool inPlace_ = false;
    StaleTemporaries staleRemoved_;
    bool closed_ = false;
    // Holds flock on the temporary file from its creation to its rename or
    // removal, after `close` too: a run cleaning up after killed runs
    // leaves a locked one alone.
    int lockFd_ = -1;
};

/// Tells `notes` of the temporaries that `file` removed, if any.
void tellStaleRemoved(const ReplacementFile& file, const Notes& notes);

/// Replaces files together: closes and checks all first, then renames all
/// with the cleanup signals held back, so that a failure or a signal before
/// the renames leaves every old file. Each old file is kept by a hard link
/// (named as a temporary file, locked) until every rename is done: when a
/// later rename fails, the files already renamed get their old contents back
/// (or are removed, where there was none), so that the old files stand
/// together. Returns the first failure.
std::optional<Failure> commitAll(std::initializer_list<ReplacementFile*> files);

#endif  // VELMORA_SUPPORT_REPLACEMENT_FILE_H_
