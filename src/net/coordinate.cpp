#include "net/coordinate.h"

#include <cstdlib>
#include <string>

namespace {

using coordinate_detail::kPowersOfTen;

constexpr int kMaxExactPower = 22;
constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
constexpr long kMaxDigits = 19;  // 10^19 - 1 still fits in 64 bits

unsigned digitAt(const char* p) {
    return static_cast<unsigned char>(*p) - unsigned{'0'};
}

// Reads "e[+-]digits" at `p` into `exponent`; leaves both alone when the
// suffix is incomplete, since strtod then stops before the 'e'.
void readExponent(const char*& p, const char* end, long& exponent) {
    const char* q = p + 1;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = (*q++ == '-');
    if (q == end || digitAt(q) > 9) return;
    long value = 0;
    for (; q != end && digitAt(q) <= 9; ++q) {
        if (value < 100000) value = value * 10 + digitAt(q);  // far outside the fast range anyway
    }
    exponent += negative ? -value : value;
    p = q;
}

// strtod on a terminated copy of `word`: the slow path for every other word.
// `consumed` is how many of the word's characters strtod read.
double strtodOf(std::string_view word, std::size_t& consumed) {
    // strtod needs a terminated string; most words fit on the stack.
    char small[64];
    std::string large;
    char* text = small;
    if (word.size() < sizeof small) {
        word.copy(small, word.size());
        small[word.size()] = '\0';
    } else {
        large = word;
        text = large.data();
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    consumed = static_cast<std::size_t>(end - text);
    return value;
}

}  // namespace

std::optional<double> parsePlainDecimal(std::string_view word) {
    const char* p = word.data();
    const char* const end = p + word.size();
    const bool negative = (p != end && *p == '-');
    if (negative) ++p;
    if (p == end) return std::nullopt;
    if (digitAt(p) > 9 && !(*p == '.' && p + 1 != end && digitAt(p + 1) <= 9)) return std::nullopt;
    if (*p == '0' && p + 1 != end && (p[1] | 0x20) == 'x') return std::nullopt;

    // Past 19 digits the mantissa wraps, harmlessly: the word then goes to strtod.
    std::uint64_t mantissa = 0;
    const char* const first = p;
    for (; p != end && digitAt(p) <= 9; ++p) mantissa = mantissa * 10 + digitAt(p);
    long digits = p - first;
    long exponent = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (; p != end && digitAt(p) <= 9; ++p) mantissa = mantissa * 10 + digitAt(p);
        exponent = fraction - p;
        digits += p - fraction;
    }
    if (digits > kMaxDigits) return std::nullopt;
    if (p != end && (*p | 0x20) == 'e') readExponent(p, end, exponent);

    if (mantissa == 0) return negative ? -0.0 : 0.0;
    if (mantissa > kExactMantissaLimit) return std::nullopt;
    if (exponent < -kMaxExactPower || exponent > kMaxExactPower) return std::nullopt;
    double value = static_cast<double>(mantissa);
    value = exponent < 0 ? value / kPowersOfTen[-exponent] : value * kPowersOfTen[exponent];
    return negative ? -value : value;
}

double parseReal(std::string_view word) {
    const auto fast = parsePlainDecimal(word);
    std::size_t consumed = 0;
    return fast ? *fast : strtodOf(word, consumed);
}

bool isWhollyANumber(std::string_view word) {
    std::size_t consumed = 0;
    strtodOf(word, consumed);
    return !word.empty() && consumed == word.size();
}

std::optional<std::int32_t> scaleWord(std::string_view word) {
    return scaleReal(parseReal(word));
}
