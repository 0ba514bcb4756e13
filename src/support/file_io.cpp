/*
 * Wraps read and write so that callers need not handle interrupted calls or short writes, and
 * compares text ignoring ASCII case.
 */
#include "support/file_io.h"

#include <unistd.h>

#include <cerrno>

ssize_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        // A write that took 3 of 10 bytes leaves 7 for the next turn.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // 'A' is 65 and becomes 97, 'a'; bytes outside A to Z stay as they are.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
