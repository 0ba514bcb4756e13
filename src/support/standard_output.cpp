/*
 * Keeps one sticky error for standard output: the first failure, whether from a direct write, a
 * caller's note or the flush of stdio, is stored and reported, and later ones stay silent.
 */
#include "support/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/failure.h"
#include "support/file_io.h"

namespace {

int standardOutputError = 0;

}  // namespace

void noteStandardOutputFailure(int error) {
    if (standardOutputError != 0) return;
    // An errno of 0 becomes EIO, since a stored 0 means no failure yet.
    standardOutputError = error != 0 ? error : EIO;
    reportFailure({"standard output", 0, std::strerror(standardOutputError)});
}

bool writeStandardOutput(std::string_view text) {
    if (standardOutputError != 0) return false;
    if (const int error = writeAll(STDOUT_FILENO, text); error != 0) {
        noteStandardOutputFailure(error);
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
