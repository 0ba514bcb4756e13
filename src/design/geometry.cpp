/*
 * Carries design positions from text to tree coordinates and back to text. Words become integers
 * in units of 10^-6, points are turned by one of eight orientations, and an integer ratio is cut
 * to a 32-bit tree coordinate. writeNetCoordinate then prints such a coordinate as a decimal,
 * using conversionReading to check that it reads back as the same integer. Floating point serves
 * only that check, and the functions share no state.
 */
#include "design/geometry.h"

#include <cmath>
#include <cstring>

#include "support/file_io.h"
#include "support/output_buffer.h"

namespace {

constexpr std::int64_t kMaxMagnitude = std::int64_t{1000000000000} * kMicro;  // 10^12 units

// The sign and the digits after it; false when there are no digits.
bool splitSign(std::string_view& word, bool& negative) {
    negative = false;
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    return !word.empty();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// How the conversion reads a written coordinate.
std::int64_t conversionReading(double value) {
    return static_cast<std::int64_t>(std::trunc(value * 10000.0));
}

}  // namespace

std::optional<std::int64_t> parseMicro(std::string_view word) {
    bool negative = false;
    if (!splitSign(word, negative)) return std::nullopt;
    std::int64_t whole = 0;
    std::size_t i = 0;
    int digits = 0;
    for (; i < word.size() && isDigit(word[i]); ++i, ++digits) {
        whole = whole * 10 + (word[i] - '0');
        if (whole >= kMaxMagnitude / kMicro) return std::nullopt;
    }
    std::int64_t fraction = 0;
    std::int64_t scale = kMicro;
    if (i < word.size() && word[i] == '.') {
        for (++i; i < word.size() && isDigit(word[i]); ++i, ++digits) {
            if (scale == 1) return std::nullopt;  // a seventh decimal place
            scale /= 10;
            fraction += (word[i] - '0') * scale;
        }
    }
    if (i != word.size() || digits == 0) return std::nullopt;
    const std::int64_t value = whole * kMicro + fraction;
    return negative ? -value : value;
}

std::optional<std::int64_t> parseWhole(std::string_view word) {
    bool negative = false;
    // The sign is already off, so the limit counts digits, leading zeros included, and keeps the
    // sum far inside 64 bits.
    if (!splitSign(word, negative) || word.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : word) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<Orientation> parseOrientation(std::string_view word) {
    static constexpr std::string_view kNames[] = {"N", "S", "E", "W", "FN", "FS", "FE", "FW"};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        // The index is cast straight to the enum, so kNames must keep the order of the Orientation
        // enumerators.
        if (equalIgnoringCase(word, kNames[i])) return static_cast<Orientation>(i);
    }
    return std::nullopt;
}

DesignPoint turnAboutOrigin(Orientation o, DesignPoint p) {
    switch (o) {
        case Orientation::N:
            return {p.x, p.y};
        case Orientation::S:
            return {-p.x, -p.y};
        case Orientation::FN:
            return {-p.x, p.y};
        case Orientation::FS:
            return {p.x, -p.y};
        case Orientation::W:
            // A quarter turn counterclockwise: (3, 1) goes to (-1, 3).
            return {-p.y, p.x};
        case Orientation::E:
            return {p.y, -p.x};
        case Orientation::FW:
            return {p.y, p.x};
        case Orientation::FE:
            return {-p.y, -p.x};
    }
    return p;
}

// Equals turnAboutOrigin followed by a shift that brings the box back to the origin. `width` and
// `height` are those of the box before turning: with 10 by 4, W takes (3, 1) to (4 - 1, 3) = (3,
// 3), inside a box now 4 by 10.
DesignPoint turnInBox(Orientation o, DesignPoint p, std::int64_t width, std::int64_t height) {
    switch (o) {
        case Orientation::N:
            return {p.x, p.y};
        case Orientation::S:
            return {width - p.x, height - p.y};
        case Orientation::FN:
            return {width - p.x, p.y};
        case Orientation::FS:
            return {p.x, height - p.y};
        case Orientation::W:
            return {height - p.y, p.x};
        case Orientation::E:
            return {p.y, width - p.x};
        case Orientation::FW:
            return {p.y, p.x};
        case Orientation::FE:
            return {height - p.y, width - p.x};
    }
    return p;
}

std::optional<std::int32_t> treeCoordinate(__int128 numerator, __int128 denominator) {
    // Multiplying before dividing keeps the fraction, and 128 bits give the product room. For -1 /
    // 3 this is -10000 / 3 = -3333, not -3334.
    const __int128 tree = numerator * 10000 / denominator;  // truncates toward zero
    if (tree < INT32_MIN || tree > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(tree);
}

char* writeNetCoordinate(char* out, std::int32_t tree) {
    // tree / 10000 and (2 tree + sign) / 20000 as doubles are what strtod
    // reads from their decimals: both divisions are of exact integers by an
    // exact power of ten, rounded once, as strtod rounds.
    const bool nudge = conversionReading(static_cast<double>(tree) / 10000.0) != tree;
    // Widened before negating, because INT32_MIN has no positive counterpart in 32 bits.
    const std::int64_t magnitude = tree < 0 ? -std::int64_t{tree} : tree;
    // Written separately, since a whole part of 0 would lose the sign: -650 becomes "-", "0" and
    // ".065".
    if (tree < 0) *out++ = '-';
    out = writeDecimal(out, static_cast<std::int32_t>(magnitude / 10000));
    const auto fraction = static_cast<int>(magnitude % 10000);
    // A whole number needs no point, unless the nudge digit has to follow four zeros.
    if (fraction == 0 && !nudge) return out;
    char digits[5] = {
        static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
        static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10)};
    std::size_t length = 4;
    if (nudge) {
        // Adds half a tree unit away from zero, so truncation falls back to `tree` instead of one
        // short of it.
        digits[length++] = '5';
    } else {
        while (digits[length - 1] == '0') --length;
    }
    *out++ = '.';
    // No terminating null is written; the caller goes on from the returned end.
    std::memcpy(out, digits, length);
    return out + length;
}

std::optional<std::int64_t> parseDatabaseUnits(std::string_view word) {
    const auto micro = parseMicro(word);
    if (!micro || *micro <= 0 || *micro % kMicro != 0) return std::nullopt;
    return *micro / kMicro;
}
