#include "support/output_buffer.h"
#include "support/file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : fd_(fd),
      capacity_(std::max(capacity, kMaxReserve)),
      block_(new char[capacity_]) {}  // left uninitialised: every byte is written before it is read

void OutputBuffer::append(std::string_view text) {
    if (capacity_ - used_ < text.size() && fd_ == kInMemory) grow(used_ + text.size());
    if (capacity_ - used_ < text.size()) {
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

bool OutputBuffer::flush() {
    if (fd_ != kInMemory) flushBlock();
    return error_ == 0;
}

void OutputBuffer::flushBlock() {
    if (fd_ == kInMemory) return grow(used_ + kMaxReserve);
    writeAll(block_.get(), used_);
    used_ = 0;
}

void OutputBuffer::grow(std::size_t needed) {
    std::size_t capacity = capacity_;
    while (capacity < needed) capacity *= 2;
    std::unique_ptr<char[]> block(new char[capacity]);
    std::memcpy(block.get(), block_.get(), used_);
    block_ = std::move(block);
    capacity_ = capacity;
}

void OutputBuffer::writeAll(const char* data, std::size_t size) {
    // The first failure is kept; nothing more goes where a write failed.
    if (error_ == 0) error_ = ::writeAll(fd_, {data, size});
    if (mirror_ >= 0 && mirrorError_ == 0) mirrorError_ = ::writeAll(mirror_, {data, size});
}
