#ifndef VELMORA_DESIGN_DESIGN_FILE_H_
#define VELMORA_DESIGN_DESIGN_FILE_H_

#include <cstdint>
#include <string>

/// A design file open for reading, closed when the object dies. Throws
/// DesignError naming the file when it cannot be opened, or is a directory.
class DesignFile {
  public:
    explicit DesignFile(const std::string& path);
    ~DesignFile();
    DesignFile(const DesignFile&) = delete;
    DesignFile& operator=(const DesignFile&) = delete;
    int fd() const { return fd_; }
    /// The size of a regular file, 0 for anything else.
    std::uint64_t size() const { return size_; }

  private:
    int fd_;
    std::uint64_t size_ = 0;
};

#endif  // VELMORA_DESIGN_DESIGN_FILE_H_
