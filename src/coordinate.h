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
/// significant digits, a power of ten within 10^±22). Returns nothing for
/// every other word; `parse_real` then asks `strtod`.
std::optional<double> parse_plain_decimal(std::string_view word);

/// A tree-file coordinate: `word` read as `parse_real` does, multiplied by
/// 10000.0 and truncated toward zero. Returns nothing when the result is not a
/// finite number inside the 32-bit signed range.
std::optional<std::int32_t> scale_coordinate(std::string_view word);

#endif  // VELMORA_COORDINATE_H_
