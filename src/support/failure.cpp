#include "support/failure.h"

#include <cstdio>
#include <string>

namespace {

// The length of the well-formed UTF-8 character of two to four bytes at
// `at`, or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                               : lead >= 0xE0                ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Writes `text` to standard error with control characters and bytes that
// are not UTF-8 text escaped, without allocating: this runs when memory has
// run out too.
void writeEscaped(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                std::fprintf(stderr, "\\x%02x", byte);
            } else {
                std::fwrite(text.data() + i, 1, length, stderr);
                i += length - 1;
            }
        } else if (byte >= 0x20 && byte != 0x7F) {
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

void reportFailure(const Failure& failure) {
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

Notes notesOnStandardError() {
    return [](const std::string& file, const std::string& text) { reportNote(file, text); };
}
