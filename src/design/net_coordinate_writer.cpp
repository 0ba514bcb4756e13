#include "design/net_coordinate_writer.h"

#include <cmath>
#include <cstring>

#include "net/coordinate.h"
#include "support/output_buffer.h"

namespace {

// How the conversion reads a written coordinate.
std::int64_t conversionReading(double value) {
    return static_cast<std::int64_t>(std::trunc(value * kTreeScale));
}

}  // namespace

std::optional<std::int32_t> treeCoordinate(__int128 numerator, __int128 denominator) {
    const __int128 tree = numerator * kTreeScale / denominator;  // truncates toward zero
    if (tree < INT32_MIN || tree > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(tree);
}

char* writeNetCoordinate(char* out, std::int32_t tree) {
    // tree / 10000 and (2 tree + sign) / 20000 as doubles are what strtod
    // reads from their decimals: both divisions are of exact integers by an
    // exact power of ten, rounded once, as strtod rounds.
    const bool nudge = conversionReading(static_cast<double>(tree) / kTreeScale) != tree;
    const std::int64_t magnitude = tree < 0 ? -std::int64_t{tree} : tree;
    if (tree < 0) *out++ = '-';
    out = writeDecimal(out, static_cast<std::int32_t>(magnitude / kTreeScale));
    const auto fraction = static_cast<int>(magnitude % kTreeScale);
    if (fraction == 0 && !nudge) return out;
    char digits[5] = {
        static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
        static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10)};
    std::size_t length = 4;
    if (nudge) {
        digits[length++] = '5';
    } else {
        while (digits[length - 1] == '0') --length;
    }
    *out++ = '.';
    std::memcpy(out, digits, length);
    return out + length;
}
