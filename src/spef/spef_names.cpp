/*
 * Copies a name character by character, putting a backslash before each one that may not stand
 * bare: `a$b` becomes `a\$b`.
 */
#include "spef/spef_names.h"

namespace {

bool standsBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '|' || c == '/' || c == '[' || c == ']';
}

}  // namespace

std::string spefName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 8);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A lone backslash at the end has nothing to escape, so it is itself escaped.
        if (c == '\\' && i + 1 < name.size()) {  // an escape as written
            out.push_back(c);
            out.push_back(name[++i]);
        } else {
            if (!standsBare(c)) out.push_back('\\');
            out.push_back(c);
        }
    }
    return out;
}
