#include "tree/tree_file.h"

#include <cstring>

namespace tree_file {

void writeHeader(std::string_view circuitName, OutputBuffer& out) {
    out.append(kCircuit);
    out.append(circuitName);
    out.append("\n");
    out.append(kColumns);
    out.append("\n\n");
}

char* writePinLine(char* out, std::int32_t number, std::string_view type, std::int32_t x,
                   std::int32_t y, std::int32_t parent) {
    const auto text = [&](std::string_view s) {
        std::memcpy(out, s.data(), s.size());
        out += s.size();
    };
    text(kPin);
    out = writeDecimal(out, number);
    *out++ = '\t';
    text(type);
    *out++ = '\t';
    out = writeDecimal(out, x);
    *out++ = '\t';
    out = writeDecimal(out, y);
    *out++ = '\t';
    out = writeDecimal(out, parent);
    *out++ = '\n';
    return out;
}

}  // namespace tree_file
