#include "spef/spef_names.h"

namespace {

bool standsBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '|';
}

bool printable(char c) {
    return c > ' ' && c < 0x7F;
}

}  // namespace

std::size_t busBitAt(std::string_view name) {
    if (name.size() < 4 || name.back() != ']') return std::string_view::npos;
    std::size_t open = name.size() - 2;
    while (open > 0 && name[open] >= '0' && name[open] <= '9') --open;
    if (open == name.size() - 2 || name[open] != '[' || open == 0) return std::string_view::npos;
    // One spelling a bit: "[01]" or "[1234567890]" (beyond what a netlist's
    // index holds) is part of a name, not a bit.
    const std::size_t digits = name.size() - 2 - open;
    if (digits > 9 || (digits > 1 && name[open + 1] == '0')) return std::string_view::npos;
    // An odd run of backslashes before it escapes it.
    std::size_t backslashes = 0;
    while (backslashes < open && name[open - 1 - backslashes] == '\\') ++backslashes;
    return backslashes % 2 == 0 ? open : std::string_view::npos;
}

std::optional<std::string> spefName(std::string_view name, SpefNameRole role) {
    for (const char c : name) {
        if (!printable(c)) return std::nullopt;
    }
    const std::size_t bit = role == SpefNameRole::net ? busBitAt(name) : std::string_view::npos;
    std::string out;
    out.reserve(name.size() + 8);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '\\' && i + 1 < name.size()) {  // an escape as written
            out.push_back(c);
            out.push_back(name[++i]);
            continue;
        }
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

std::string withoutEscapes(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) ++i;
        out.push_back(name[i]);
    }
    return out;
}

std::string readName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            if (name[i + 1] == '[' || name[i + 1] == ']') out.push_back('\\');
            ++i;
        }
        out.push_back(name[i]);
    }
    return out;
}
