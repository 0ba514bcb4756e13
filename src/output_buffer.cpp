/*
 * Gathers text and numbers in one block and passes it to the descriptor when room runs out. After
 * a failed write the calls still work but their output is discarded. Nothing is written on
 * destruction, so the caller must end with `flush`.
 */
#include "output_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// "00" "01" ... "99": two digits per step halves the divisions.
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

char* writeDecimal(char* out, std::int32_t value) {
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        // Negating as unsigned also handles the lowest value, whose magnitude 2147483648 does not
        // fit in an `std::int32_t`.
        magnitude = 0u - magnitude;
    }
    char digits[10];
    char* p = digits + sizeof digits;
    // Fills `digits` from the back: 1234 stores "34", then the 12 left over is stored below. Zero
    // skips the loop and becomes a single "0".
    while (magnitude >= 100) {
        const unsigned pair = (magnitude % 100) * 2;
        magnitude /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (magnitude >= 10) {
        *--p = kDigitPairs[magnitude * 2 + 1];
        *--p = kDigitPairs[magnitude * 2];
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    const std::size_t count = static_cast<std::size_t>(digits + sizeof digits - p);
    std::memcpy(out, p, count);
    return out + count;
}

// The capacity is raised to `kMaxReserve` if smaller, or `reserve` could not keep its promise even
// with an empty block.
OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : fd_(fd),
      capacity_(std::max(capacity, kMaxReserve)),
      block_(std::make_unique<char[]>(capacity_)) {}

void OutputBuffer::append(std::string_view text) {
    if (capacity_ - used_ < text.size()) {
        // Flushing first keeps the bytes in order when the text then bypasses the block.
        flushBlock();
        // Text larger than the block (a very long net name) goes out directly.
        if (text.size() >= capacity_) {
            writeAll(text.data(), text.size());
            return;
        }
    }
    std::memcpy(block_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

// Eleven bytes hold a sign and ten digits.
void OutputBuffer::appendInt(std::int32_t value) {
    commit(writeDecimal(reserve(11), value));
}

bool OutputBuffer::flush() {
    flushBlock();
    return error_ == 0;
}

void OutputBuffer::flushBlock() {
    writeAll(block_.get(), used_);
    // Reset even after a failure, so later appends still find room.
    used_ = 0;
}

void OutputBuffer::writeAll(const char* data, std::size_t size) {
    // A write may take only part of the data, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (size > 0 && error_ == 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;  // a write of nothing would loop forever
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}
