/*
 * Turns design names and header text into SPEF spelling, putting a backslash before characters
 * that would otherwise be read as syntax.
 */
#include "spef/spef_names.h"

namespace {

bool standsBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '|';
}

// UTF-8 bytes fail whether char is signed (negative, so not above ' ') or unsigned (above 0x7F).
bool printable(char c) {
    return c > ' ' && c < 0x7F;
}

}  // namespace

std::optional<std::string> spefName(std::string_view name, SpefNameRole role) {
    for (const char c : name) {
        if (!printable(c)) return std::nullopt;
    }
    const std::size_t bit = role == SpefNameRole::net ? busBitAt(name) : std::string_view::npos;
    std::string out;
    out.reserve(name.size() + 8);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Copying both characters keeps the pair from being escaped again; a lone final backslash
        // gets one itself.
        if (c == '\\' && i + 1 < name.size()) {  // an escape as written
            out.push_back(c);
            out.push_back(name[++i]);
            continue;
        }
        // So m[1][2] becomes m\[1\][2].
        const bool bitBracket = bit != std::string_view::npos && (i == bit || i + 1 == name.size());
        if (!standsBare(c) && !bitBracket) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string spefQuoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}
