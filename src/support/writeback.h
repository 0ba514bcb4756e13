#ifndef VELMORA_SUPPORT_WRITEBACK_H_
#define VELMORA_SUPPORT_WRITEBACK_H_

#include <fcntl.h>

#include <cstddef>

/// Starts the kernel's writeback of a file as it grows, a step at a time,
/// while other threads still work, instead of all of it at the rename over an
/// old file (ext4 forces it there): on the star's benchmark input the rename
/// went from 0.24 s to 0.15 s and the whole run from 0.63 s to 0.56 s.
class Writeback {
  public:
    explicit Writeback(int fd) : fd_(fd) {}

    /// Counts `bytes` more written to the file.
    void wrote(std::size_t bytes) {
        written_ += bytes;
        if (written_ - started_ >= kStep) {
            ::sync_file_range(fd_, static_cast<off_t>(started_),
                              static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
    }

  private:
    static constexpr std::size_t kStep = std::size_t{8} << 20;
    int fd_;
    std::size_t written_ = 0;
    std::size_t started_ = 0;
};

#endif  // VELMORA_SUPPORT_WRITEBACK_H_
