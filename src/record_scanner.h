#ifndef VELMORA_RECORD_SCANNER_H_
#define VELMORA_RECORD_SCANNER_H_

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "coordinate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Bytes that must be readable after the last line feed given to a
/// RecordScanner: it reads whole 16-byte groups at a time.
inline constexpr std::size_t kScannerPadding = 16;

/// Walks the words of whole lines in place, without allocating. Words are runs
/// of characters other than the space, exactly as get_word splits a line; the
/// line feed ends the line, and one carriage return right before it belongs
/// to the line end. Every line must end with a line feed, followed somewhere
/// by kScannerPadding readable bytes.
class RecordScanner {
  public:
    explicit RecordScanner(const char* position) : p_(position) {}

    /// The next word of the current line, or an empty view at its end.
    std::string_view word() {
        while (*p_ == ' ') ++p_;
        const char* const start = p_;
        p_ = findSpaceOrLineFeed(p_);
        const char* end = p_;
        if (*p_ == '\n' && end != start && end[-1] == '\r') --end;
        return {start, static_cast<std::size_t>(end - start)};
    }

    /// Moves to the start of the next line.
    void skipLine() {
        while (*p_ != '\n') ++p_;
        ++p_;
    }

    const char* position() const { return p_; }

    /// The first space or line feed at or after `p`.
    static const char* findSpaceOrLineFeed(const char* p) {
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i lineFeed = _mm_set1_epi8('\n');
        for (;; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, lineFeed))));
            if (found != 0) return p + __builtin_ctz(found);
        }
#else
        while (*p != ' ' && *p != '\n') ++p;
        return p;
#endif
    }

  private:
    const char* p_;
};

namespace record_scanner_detail {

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

}  // namespace record_scanner_detail

/// The value of a word that is a plain decimal of at most fifteen digits
/// ("-12.345678", "7", ".5"), read in place without branching on its digits:
/// exactly what `parse_real` gives for it. Nothing for any other word. 16
/// bytes from the word's start must be readable.
inline std::optional<double> plainCoordinateValue(std::string_view word) {
#if defined(__SSE2__)
    using namespace record_scanner_detail;
    const char* p = word.data();
    const bool negative = !word.empty() && *p == '-';
    p += negative;
    const unsigned length = static_cast<unsigned>(word.size()) - negative;
    if (length == 0 || length > 16) return std::nullopt;

    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digitValues = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit =
        _mm_cmpeq_epi8(_mm_min_epu8(digitValues, _mm_set1_epi8(9)), digitValues);
    const unsigned inWord = (1u << length) - 1;
    const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit)) & inWord;
    const unsigned dots =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) &
        inWord;
    if ((digits | dots) != inWord || (dots & (dots - 1)) != 0 || digits == 0) return std::nullopt;

    const unsigned wholeLength = dots != 0 ? static_cast<unsigned>(__builtin_ctz(dots)) : length;
    const unsigned fractionLength = length - wholeLength - (dots != 0);
    if (wholeLength > 7 || fractionLength > 8) return std::nullopt;

    // At most fifteen digits keep the mantissa below 2^53: this is the same
    // exact mantissa and power of ten that parse_plain_decimal divides.
    std::uint64_t mantissa;
    if (length - (dots != 0) <= 8) {
        // The usual case: the digits on both sides of the dot fit one 8-byte
        // word once the bytes after the dot move down over it.
        const std::uint64_t beforeDot =
            wholeLength == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * wholeLength);
        const std::uint64_t joined = (load8(p) & beforeDot) | (load8(p + 1) & ~beforeDot);
        mantissa = digitsValue(joined, length - (dots != 0));
    } else {
        mantissa = digitsValue(load8(p), wholeLength) * kIntegerPowersOfTen[fractionLength] +
                   digitsValue(load8(p + wholeLength + 1), fractionLength);
    }
    const double value =
        static_cast<double>(mantissa) / coordinate_detail::kPowersOfTen[fractionLength];
    return negative ? -value : value;
#else
    (void)word;
    return std::nullopt;
#endif
}

#endif  // VELMORA_RECORD_SCANNER_H_
