#ifndef VELMORA_SUPPORT_TSV_FIELD_H_
#define VELMORA_SUPPORT_TSV_FIELD_H_

#include <string>
#include <string_view>

/// A name as one TSV field: a tab or line end in it would split the line, so
/// they are written "\t", "\r" and "\n".
inline std::string fieldText(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

#endif  // VELMORA_SUPPORT_TSV_FIELD_H_
