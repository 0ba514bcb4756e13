#ifndef VELMORA_FUZZ_MEMORY_FILE_H_
#define VELMORA_FUZZ_MEMORY_FILE_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// An anonymous file holding `content`, read from its start.
inline int memoryFileWith(const std::string& content) {
    const int fd = ::memfd_create("net", 0);
    if (fd < 0) std::abort();
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        std::abort();
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// All that a file descriptor's file holds.
inline std::string readAll(int fd) {
    std::string text(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
    return text;
}

#endif  // VELMORA_FUZZ_MEMORY_FILE_H_
