/*
 * Converts between numbers and their text, and builds the tab-separated lines that carry them.
 */
#include "support/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::optional<double> numberOf(std::string_view word) {
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    if (word.empty() || word[0] == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Stopping early means trailing characters: "12x" ends at the x and "0x10" after the 0.
    // "1e999" sets the error, while "inf" parses and falls to isfinite.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string figureText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string keyValueLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line.push_back('\t');
    line.append(value);
    line.push_back('\n');
    return line;
}
