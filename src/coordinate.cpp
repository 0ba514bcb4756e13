#include "coordinate.h"

#include <cstdlib>
#include <string>

namespace {

constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;

// Every power of ten up to 10^22 is exact in a double; with a mantissa below
// 2^53 one multiplication or division then rounds once, correctly, which is
// what strtod returns.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads an exponent suffix "e[+-]digits" at `p`; leaves `p` alone and adds
// nothing when the suffix is incomplete, since strtod then stops before the 'e'.
void readExponent(const char*& p, const char* end, int& exponent) {
    if (p == end || (*p != 'e' && *p != 'E')) return;
    const char* q = p + 1;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = (*q++ == '-');
    if (q == end || !isDigit(*q)) return;
    int value = 0;
    for (; q != end && isDigit(*q); ++q) {
        if (value < 100000) value = value * 10 + (*q - '0');  // far outside the fast range anyway
    }
    exponent += negative ? -value : value;
    p = q;
}

double strtodOfCopy(std::string_view word) {
    char small[64];
    if (word.size() < sizeof small) {
        word.copy(small, word.size());
        small[word.size()] = '\0';
        return std::strtod(small, nullptr);
    }
    const std::string copy(word);
    return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

std::optional<double> parse_plain_decimal(std::string_view word) {
    const char* p = word.data();
    const char* const end = p + word.size();
    const bool negative = (p != end && *p == '-');
    if (negative) ++p;
    if (p == end) return std::nullopt;
    const bool startsWithDigit = isDigit(*p);
    if (!startsWithDigit && !(*p == '.' && p + 1 != end && isDigit(p[1]))) return std::nullopt;
    if (*p == '0' && p + 1 != end && (p[1] == 'x' || p[1] == 'X')) return std::nullopt;

    std::uint64_t mantissa = 0;
    int significantDigits = 0;
    int exponent = 0;
    for (; p != end && isDigit(*p); ++p) {
        if (mantissa == 0 && *p == '0') continue;
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++significantDigits;
        if (significantDigits > 19) return std::nullopt;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && isDigit(*p); ++p) {
            --exponent;
            if (mantissa == 0 && *p == '0') continue;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++significantDigits;
            if (significantDigits > 19) return std::nullopt;
        }
    }
    readExponent(p, end, exponent);

    if (mantissa == 0) return negative ? -0.0 : 0.0;
    if (mantissa > kExactMantissaLimit) return std::nullopt;
    if (exponent < -kMaxExactPower || exponent > kMaxExactPower) return std::nullopt;
    double value = static_cast<double>(mantissa);
    value = exponent < 0 ? value / kPowersOfTen[-exponent] : value * kPowersOfTen[exponent];
    return negative ? -value : value;
}

double parse_real(std::string_view word) {
    if (const auto fast = parse_plain_decimal(word)) return *fast;
    return strtodOfCopy(word);
}

std::optional<std::int32_t> scale_coordinate(std::string_view word) {
    const double scaled = parse_real(word) * 10000.0;
    // Written so that NaN fails too; truncation keeps (-2^31 - 1, 2^31) in range.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) return std::nullopt;
    return static_cast<std::int32_t>(scaled);
}
