#ifndef VELMORA_COORDINATE_H_
#define VELMORA_COORDINATE_H_

#include <cstdint>
#include <optional>
#include <string_view>

/// The value the C library's `atof` gives for `word` in the "C" locale:
/// leading white space skipped, the longest numeric prefix used (decimal,
/// exponent, hex float, inf, nan), 0 when there is none. A NUL byte ends the
/// word, as it would end a C string.
double parse_real(std::string_view word);

/// The exact, correctly rounded value of `word` when it begins as a plain
/// decimal number that fits the fast path (an optional '-', at most 19
/// digits, a power of ten within 10^±22). Returns nothing for every other
/// word; `parse_real` then asks `strtod`.
inline std::optional<double> parse_plain_decimal(std::string_view word);

/// A tree-file coordinate: `word` read as `parse_real` does, multiplied by
/// 10000.0 and truncated toward zero. Returns nothing when the result is not a
/// finite number inside the 32-bit signed range.
inline std::optional<std::int32_t> scale_coordinate(std::string_view word);

/// `value` multiplied by 10000.0 and truncated toward zero; nothing when that
/// is not a finite number inside the 32-bit signed range.
inline std::optional<std::int32_t> scale_real(double value) {
    const double scaled = value * 10000.0;
    // Written so that NaN fails too; truncation keeps (-2^31 - 1, 2^31) in range.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) return std::nullopt;
    return static_cast<std::int32_t>(scaled);
}

// The fast path is inline: the converter reads two coordinates per pin.
namespace coordinate_detail {

// Every power of ten up to 10^22 is exact in a double; with a mantissa of at
// most 2^53 one multiplication or division then rounds once, correctly, which
// is what strtod returns.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kMaxExactPower = 22;
inline constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
inline constexpr long kMaxDigits = 19;  // 10^19 - 1 still fits in 64 bits

inline unsigned digitAt(const char* p) {
    return static_cast<unsigned char>(*p) - unsigned{'0'};
}

// Reads "e[+-]digits" at `p` into `exponent`; leaves both alone when the
// suffix is incomplete, since strtod then stops before the 'e'.
void readExponent(const char*& p, const char* end, long& exponent);

/// strtod on a terminated copy of `word`: the slow path for every other word.
double strtodOf(std::string_view word);

}  // namespace coordinate_detail

inline std::optional<double> parse_plain_decimal(std::string_view word) {
    using namespace coordinate_detail;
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

inline std::optional<std::int32_t> scale_coordinate(std::string_view word) {
    const auto fast = parse_plain_decimal(word);
    return scale_real(fast ? *fast : coordinate_detail::strtodOf(word));
}

#endif  // VELMORA_COORDINATE_H_
