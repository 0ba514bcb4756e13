#ifndef VELMORA_OUTPUT_BUFFER_H_
#define VELMORA_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

/// Collects output in one large block and writes it to a file descriptor when
/// the block is full. The first failed write is remembered and everything after
/// it is dropped, so a caller checks `error` once, after `flush`.
class OutputBuffer {
  public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;
    /// Room that `reserve` can always grant: enough for any one pin line.
    static constexpr std::size_t kMaxReserve = 256;

    explicit OutputBuffer(int fd, std::size_t capacity = kDefaultCapacity);

    void append(std::string_view text);
    void appendInt(std::int32_t value);

    /// A pointer to at least `size` (at most kMaxReserve) free bytes; pass the
    /// end of what was written there to `commit`.
    char* reserve(std::size_t size) {
        if (capacity_ - used_ < size) flushBlock();
        return block_.get() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - block_.get()); }

    /// Writes out what is buffered. Returns false when any write failed.
    bool flush();

    /// The errno of the first failed write, or 0.
    int error() const { return error_; }

  private:
    void flushBlock();
    void writeAll(const char* data, std::size_t size);

    int fd_;
    std::size_t capacity_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    int error_ = 0;
};

/// Writes `value` in plain decimal at `out` and returns the end; needs 11 bytes.
char* writeDecimal(char* out, std::int32_t value);

#endif  // VELMORA_OUTPUT_BUFFER_H_
