/*
 * Turns words from design files into exact integers without floating point, so no decimal digit is
 * rounded. A parser takes off the sign, gathers digits and gives nothing unless the whole word was
 * used; parseDatabaseUnits narrows what parseMicro accepts.
 */
#include "design/design_number.h"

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

}  // namespace

std::optional<std::int64_t> parseMicro(std::string_view word) {
    bool negative = false;
    if (!splitSign(word, negative)) return std::nullopt;
    std::int64_t whole = 0;
    std::size_t i = 0;
    int digits = 0;
    for (; i < word.size() && isDigit(word[i]); ++i, ++digits) {
        whole = whole * 10 + (word[i] - '0');
        // Tested after each digit, so `whole` stays below 10^12 and neither the next step nor the
        // scaling by 10^6 overflows 64 bits.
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
    // One digit on either side of the point is enough: "3." and ".5" pass, a lone "." does not.
    if (i != word.size() || digits == 0) return std::nullopt;
    const std::int64_t value = whole * kMicro + fraction;
    return negative ? -value : value;
}

std::optional<std::int64_t> parseWhole(std::string_view word) {
    bool negative = false;
    if (!splitSign(word, negative) || word.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : word) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> parseDatabaseUnits(std::string_view word) {
    const auto micro = parseMicro(word);
    // "1000.0" arrives as 1000000000 and gives 1000; "0.5" arrives as 500000, leaves a remainder
    // and is refused.
    if (!micro || *micro <= 0 || *micro % kMicro != 0) return std::nullopt;
    return *micro / kMicro;
}
