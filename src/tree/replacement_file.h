#ifndef VELMORA_REPLACEMENT_FILE_H_
#define VELMORA_REPLACEMENT_FILE_H_

#include <string>

/// A new version of a file, written to a temporary file beside it and renamed
/// over it only by `commit`, so that readers see the old file or the whole new
/// one. The temporary file is removed if the object dies uncommitted, and also
/// when SIGINT, SIGTERM or SIGHUP ends the process meanwhile.
///
/// A symbolic link at the path is followed: the file it points to is
/// replaced (created, for a dangling link) and the link stays. A hard link
/// cannot survive the rename: the path gets a new file, other links keep the
/// old contents.
class ReplacementFile {
  public:
    /// Creates the temporary file "<target>.XXXXXX" beside the file that
    /// `path` names, with that file's permissions, or with those a plain
    /// create would give. Fails (see `error`) with EACCES when that file
    /// exists and the user may not write it, and with ELOOP on a link loop.
    explicit ReplacementFile(const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// The temporary file to write to, or -1 when it could not be created.
    int fd() const { return fd_; }

    /// Closes the temporary file and renames it over the target. Returns false
    /// (see `error`) and removes the temporary file when either step fails.
    bool commit();

    /// The errno of the step that failed, or 0.
    int error() const { return error_; }

  private:
    void discard();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
};

#endif  // VELMORA_REPLACEMENT_FILE_H_
