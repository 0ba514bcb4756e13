#ifndef VELMORA_OUTPUT_BUFFER_H_
#define VELMORA_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

/// Collects output in one large block and writes it to a file descriptor when
/// the block is full. The first failed write is remembered and everything after
/// it is dropped, so a caller checks `error` once, after `flush`. Made with
/// kInMemory instead of a descriptor, it keeps everything, growing as needed.
class OutputBuffer {
  public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;
    /// Room that `reserve` can always grant: enough for any one pin line.
    static constexpr std::size_t kMaxReserve = 256;
    static constexpr int kInMemory = -1;

    explicit OutputBuffer(int fd, std::size_t capacity = kDefaultCapacity);

    void append(std::string_view text);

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

    /// Also writes everything, as it goes out, to `fd` (a pipe to a reader
    /// working alongside). Its failures are kept apart: after one, nothing
    /// more goes there, and the file itself is still written.
    void mirrorTo(int fd) { mirror_ = fd; }
    /// The errno of the mirror's first failed write, or 0: the caller's to
    /// report, as a reader alongside got less than the file.
    int mirrorError() const { return mirrorError_; }

    /// What is buffered: everything, for a buffer kept in memory.
    std::string_view contents() const { return {block_.get(), used_}; }
    void clear() { used_ = 0; }

  private:
    void flushBlock();
    void grow(std::size_t needed);
    void writeAll(const char* data, std::size_t size);

    int fd_;
    int mirror_ = -1;
    int mirrorError_ = 0;
    std::size_t capacity_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    int error_ = 0;
};

namespace output_buffer_detail {

inline constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};

inline int digitCount(std::uint32_t value) {
    // An estimate of log10 from the bit length, corrected by one comparison.
    const int estimate = ((32 - __builtin_clz(value | 1)) * 1233) >> 12;
    return estimate + ((value | 1) >= kPowersOfTen[estimate]);
}

// The eight decimal digits of `value` (below 10^8) as ASCII, the first digit in
// the lowest byte, computed in parallel within one 64-bit word.
inline std::uint64_t eightDigits(std::uint32_t value) {
    const std::uint64_t merged = (value / 10000) | (std::uint64_t{value % 10000} << 32);
    const std::uint64_t hundreds = ((merged * 10486) >> 20) & ((0x7Full << 32) | 0x7Full);
    const std::uint64_t pairs = (hundreds | ((merged - 100 * hundreds) << 16));
    std::uint64_t tens = (pairs * 103) >> 10;
    tens &= (0xFull << 48) | (0xFull << 32) | (0xFull << 16) | 0xFull;
    tens += (pairs - 10 * tens) << 8;
    return tens + 0x3030303030303030u;
}

inline void store8(char* out, std::uint64_t bytes) {
    std::memcpy(out, &bytes, sizeof bytes);
}

}  // namespace output_buffer_detail

/// Room that `writeDecimal` may write into, beyond the digits it returns.
inline constexpr std::size_t kDecimalRoom = 11;

/// Writes `value` in plain decimal at `out` and returns the end of it. Writes
/// up to kDecimalRoom bytes: the bytes after the returned end are scratch.
/// Inline and without a loop: the converter writes two numbers per pin.
inline char* writeDecimal(char* out, std::int32_t value) {
    using namespace output_buffer_detail;
    *out = '-';
    out += value < 0;
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (magnitude >= kPowersOfTen[8]) {
        const std::uint32_t leading = magnitude / kPowersOfTen[8];  // 1 to 21
        magnitude %= kPowersOfTen[8];
        if (leading >= 10) *out++ = static_cast<char>('0' + leading / 10);
        *out++ = static_cast<char>('0' + leading % 10);
        store8(out, eightDigits(magnitude));
        return out + 8;
    }
    const int count = digitCount(magnitude);
    store8(out, eightDigits(magnitude) >> (8 * (8 - count)));
    return out + count;
}

#endif  // VELMORA_OUTPUT_BUFFER_H_
