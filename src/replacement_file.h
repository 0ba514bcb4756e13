#ifndef VELMORA_REPLACEMENT_FILE_H_
#define VELMORA_REPLACEMENT_FILE_H_

#include <string>

/// A new version of a file, written to a temporary file beside it and renamed
/// over it only by `commit`, so that readers see the old file or the whole new
/// one. The temporary file is removed if the object dies uncommitted, and also
/// when SIGINT, SIGTERM or SIGHUP ends the process meanwhile.
class ReplacementFile {
  public:
    /// Creates the temporary file "<target>.XXXXXX" with the target's
    /// permissions, or with those a plain create would give. Check `error`.
    explicit ReplacementFile(std::string target);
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
