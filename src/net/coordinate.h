#ifndef VELMORA_COORDINATE_H_
#define VELMORA_COORDINATE_H_

#include <cstdint>
#include <optional>
#include <string_view>

/// The value the C library's `atof` gives for `word` in the "C" locale:
/// leading white space skipped, the longest numeric prefix used (decimal,
/// exponent, hex float, inf, nan), 0 when there is none. A NUL byte ends the
/// word, as it would end a C string.
double parseReal(std::string_view word);

/// The exact, correctly rounded value of `word` when it begins as a plain
/// decimal number that fits the fast path (an optional '-', at most 19
/// digits, a power of ten within 10^±22). Returns nothing for every other
/// word; `parseReal` then asks `strtod`.
std::optional<double> parsePlainDecimal(std::string_view word);

/// True when the C library's `strtod` reads the whole of `word` (in the "C"
/// locale): "+.5", "5.", "-0", "1e3" and "0x1p-4" are numbers; "12abc", "1,5"
/// and the empty word are not.
bool isWhollyANumber(std::string_view word);

/// A tree-file coordinate: `word` read as `parseReal` does, multiplied by
/// 10000.0 and truncated toward zero. Returns nothing when the result is not a
/// finite number inside the 32-bit signed range.
std::optional<std::int32_t> scaleWord(std::string_view word);

/// Net-file coordinates times this, truncated toward zero, are the tree
/// file's: the one place the scale is written, for the conversion's reading
/// and for the import's exact positions alike.
inline constexpr std::int32_t kTreeScale = 10000;

/// What `scaledOrOutOfRange` gives when the result is not a 32-bit integer.
inline constexpr std::int64_t kOutOfRange = INT64_MIN;

/// `value` multiplied by 10000.0 and truncated toward zero, or kOutOfRange when
/// that is not a finite number inside the 32-bit signed range. A plain integer
/// stays in a register; an optional took a trip through memory in the
/// converter's loop that cost about a tenth of its time.
inline std::int64_t scaledOrOutOfRange(double value) {
    const double scaled = value * kTreeScale;
    // Written so that NaN fails too; truncation keeps (-2^31 - 1, 2^31) in range.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) return kOutOfRange;
    return static_cast<std::int32_t>(scaled);
}

/// `scaledOrOutOfRange` as an optional: nothing when out of range.
inline std::optional<std::int32_t> scaleReal(double value) {
    const std::int64_t scaled = scaledOrOutOfRange(value);
    if (scaled == kOutOfRange) return std::nullopt;
    return static_cast<std::int32_t>(scaled);
}

namespace coordinate_detail {

// Every power of ten up to 10^22 is exact in a double; with a mantissa of at
// most 2^53 one multiplication or division then rounds once, correctly, which
// is what strtod returns.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace coordinate_detail

#endif  // VELMORA_COORDINATE_H_
