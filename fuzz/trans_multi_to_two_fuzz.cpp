// Runs transMultiToTwo on arbitrary counts and strings: it must not crash or
// read out of bounds (the sanitizers watch), and what it writes must stay
// within a bound set by its inputs.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "netlist/trans_multi_to_two.h"

namespace {

// Standard output goes to an in-memory file, emptied before each input.
int captureStandardOutput() {
    static const int capture = [] {
        const int fd = ::memfd_create("stdout", 0);
        if (fd < 0 || ::dup2(fd, 1) < 0) std::abort();
        return fd;
    }();
    std::fflush(stdout);
    if (::ftruncate(capture, 0) != 0 || ::lseek(1, 0, SEEK_SET) != 0) std::abort();
    return capture;
}

std::string takeString(const std::uint8_t*& data, std::size_t& size) {
    const std::size_t length = size == 0 ? 0 : data[0] % 64;
    if (size > 0) {
        ++data;
        --size;
    }
    const std::size_t taken = length < size ? length : size;
    std::string text(reinterpret_cast<const char*>(data), taken);
    data += taken;
    size -= taken;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Counts from -8 to 247: every case, and empty lines kept small.
    const std::int32_t count = static_cast<std::int32_t>(data[0]) - 8;
    data += 1;
    size -= 1;
    const std::string output = takeString(data, size);
    const std::string type = takeString(data, size);
    const std::string inputs(reinterpret_cast<const char*>(data), size);

    const int capture = captureStandardOutput();
    transMultiToTwo(count, output, type, inputs);
    std::fflush(stdout);
    const off_t written = ::lseek(capture, 0, SEEK_END);
    // Four statements, each at most the names, type and inputs plus a few
    // literals, or `count` empty lines.
    const off_t bound =
        4 * static_cast<off_t>(3 * output.size() + type.size() + 2 * inputs.size() + 64) +
        (count > 0 ? count : 0);
    if (written > bound) std::abort();
    return 0;
}
