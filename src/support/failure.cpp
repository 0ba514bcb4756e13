#include "support/failure.h"

#include <cstdio>
#include <string>

namespace {

// Writes `text` to standard error with control characters escaped, without
// allocating: this runs when memory has run out too.
void writeEscaped(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            std::fputc(c, stderr);
        } else if (c == '\t') {
            std::fputs("\\t", stderr);
        } else if (c == '\r') {
            std::fputs("\\r", stderr);
        } else if (c == '\n') {
            std::fputs("\\n", stderr);
        } else {
            std::fprintf(stderr, "\\x%02x", byte);
        }
    }
}

}  // namespace

void reportFailure(const ConversionFailure& failure) {
    // Names and words from the files are shown, never their control
    // characters, which a terminal would obey.
    std::fputs("velmora: ", stderr);
    writeEscaped(failure.file);
    if (failure.line != 0) {
        std::fprintf(stderr, ":%llu", static_cast<unsigned long long>(failure.line));
    }
    std::fputs(": ", stderr);
    writeEscaped(failure.reason);
    std::fputc('\n', stderr);
}

void reportNote(const std::string& file, std::uint64_t line, const std::string& text) {
    reportFailure({file, line, text});  // the same line, for a different reason
}
