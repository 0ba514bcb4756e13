#include "support/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/failure.h"

namespace {

int standardOutputError = 0;

}  // namespace

void noteStandardOutputFailure(int error) {
    if (standardOutputError != 0) return;
    standardOutputError = error != 0 ? error : EIO;
    reportFailure({"standard output", 0, std::strerror(standardOutputError)});
}

bool writeStandardOutput(std::string_view text) {
    while (standardOutputError == 0 && !text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            noteStandardOutputFailure(written < 0 ? errno : EIO);
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return standardOutputError == 0;
}

bool standardOutputSucceeded() {
    // Nothing of the program's goes through stdio's buffer; a library that did
    // still gets its failure reported.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        noteStandardOutputFailure(errno);
    }
    return standardOutputError == 0;
}
