#ifndef VELMORA_PLAIN_DECIMAL_H_
#define VELMORA_PLAIN_DECIMAL_H_

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "net/coordinate.h"
#include "net/padded_word.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// A word that is a plain decimal of at most fifteen digits ("-12.345678",
/// "7", ".5", "5."), as net files hold them, read in place with 16-byte
/// compares instead of a loop over its characters.
struct PlainDecimal {
    const char* digits;       ///< the first digit before the dot (or the dot)
    unsigned wholeLength;     ///< digits before the dot, 0 to 7
    unsigned fractionLength;  ///< digits after the dot, 0 to 8
    bool negative;
    unsigned zeros;  ///< bit i set when digits[i] is '0'

    /// Exactly what `parseReal` gives for the word.
    double value() const;
};

/// The word as a PlainDecimal; nothing for any other word (those go to the
/// general rule). Reads 16 bytes from the word's start.
inline std::optional<PlainDecimal> readPlainDecimal(PaddedWord word);

namespace plain_decimal_detail {

inline std::uint64_t load8(const char* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The value of the first `count` (0 to 8) bytes of `bytes` (the first in the
// lowest byte), all decimal digits, combined eight at a time; the bytes after
// them are ignored.
inline std::uint32_t digitsValue(std::uint64_t bytes, unsigned count) {
    std::uint64_t value = bytes - 0x3030303030303030u;   // a borrow only runs into ignored bytes
    value = count == 0 ? 0 : value << (64 - 8 * count);  // the digits move up, zeros come in
    value = value * 10 + (value >> 8);
    value = (((value & 0x000000FF000000FFu) * 0x000F424000000064u) +
             (((value >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
            32;
    return static_cast<std::uint32_t>(value);
}

inline constexpr std::uint64_t kIntegerPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                        100000, 1000000, 10000000, 100000000};

}  // namespace plain_decimal_detail

inline std::optional<PlainDecimal> readPlainDecimal(PaddedWord word) {
#if defined(__SSE2__)
    const char* p = word.data();
    const bool negative = !word.empty() && *p == '-';
    p += negative;
    const unsigned length = static_cast<unsigned>(word.size()) - negative;
    if (length == 0 || length > 16) return std::nullopt;

    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digitValues = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit =
        _mm_cmpeq_epi8(_mm_min_epu8(digitValues, _mm_set1_epi8(9)), digitValues);
    const auto maskOf = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    const unsigned inWord = (1u << length) - 1;
    const unsigned digits = maskOf(isDigit) & inWord;
    const unsigned dots = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) & inWord;
    if ((digits | dots) != inWord || (dots & (dots - 1)) != 0 || digits == 0) return std::nullopt;

    const unsigned wholeLength = dots != 0 ? static_cast<unsigned>(__builtin_ctz(dots)) : length;
    const unsigned fractionLength = length - wholeLength - (dots != 0);
    if (wholeLength > 7 || fractionLength > 8) return std::nullopt;
    const unsigned zeros = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'))) & inWord;
    return PlainDecimal{p, wholeLength, fractionLength, negative, zeros};
#else
    (void)word;
    return std::nullopt;
#endif
}

inline double PlainDecimal::value() const {
    using namespace plain_decimal_detail;
    // At most fifteen digits keep the mantissa below 2^53: this is the same
    // exact mantissa and power of ten that parsePlainDecimal divides.
    std::uint64_t mantissa;
    if (wholeLength + fractionLength <= 8) {
        // The usual case: the digits on both sides of the dot fit one 8-byte
        // word once the bytes after the dot move down over it.
        const std::uint64_t beforeDot =
            wholeLength == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * wholeLength);
        const std::uint64_t joined = (load8(digits) & beforeDot) | (load8(digits + 1) & ~beforeDot);
        mantissa = digitsValue(joined, wholeLength + fractionLength);
    } else {
        mantissa = digitsValue(load8(digits), wholeLength) * kIntegerPowersOfTen[fractionLength] +
                   digitsValue(load8(digits + wholeLength + 1), fractionLength);
    }
    const double magnitude =
        static_cast<double>(mantissa) / coordinate_detail::kPowersOfTen[fractionLength];
    return negative ? -magnitude : magnitude;
}

/// The tree-file coordinate of `word` as `scaleWord` gives it, or kOutOfRange:
/// plain decimals are read in place, the rest take the general rule.
inline std::int64_t coordinateOf(PaddedWord word) {
    if (const auto decimal = readPlainDecimal(word)) return scaledOrOutOfRange(decimal->value());
    const auto scaled = scaleWord(word);
    return scaled ? *scaled : kOutOfRange;
}

/// The same for a word of any origin: a short one is read from a padded copy.
inline std::int64_t coordinateOf(std::string_view word) {
    const PaddedCopy copy(word);
    if (copy.fits) return coordinateOf(copy.word());
    const auto scaled = scaleWord(word);
    return scaled ? *scaled : kOutOfRange;
}

#endif  // VELMORA_PLAIN_DECIMAL_H_
