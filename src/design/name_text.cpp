#include "design/name_text.h"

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

bool startsWithStar(std::string_view name) {
    return name.substr(0, 1) == "*" || name.substr(0, 2) == "\\*";
}
