#ifndef VELMORA_DESIGN_DESIGN_NUMBER_H_
#define VELMORA_DESIGN_DESIGN_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string_view>

/// Design coordinates are held exactly, as whole multiples of 10^-6 of the
/// file's unit (a micron in LEF, a database unit in DEF, Bookshelf's own unit).
inline constexpr std::int64_t kMicro = 1000000;

/// A plain decimal ("12", "-0.065", "+3.") as a whole number of 10^-6 units.
/// Nothing for anything else: other characters, an exponent, more than six
/// decimal places, or a magnitude of 10^12 or more.
std::optional<std::int64_t> parseMicro(std::string_view word);

/// A whole number ("-120", "+5") of at most 12 digits; nothing for anything else.
std::optional<std::int64_t> parseWhole(std::string_view word);

/// A number of database units per micron: a whole number above 0, also
/// written with a decimal point ("1000.0", as some technology LEFs do).
std::optional<std::int64_t> parseDatabaseUnits(std::string_view word);

#endif  // VELMORA_DESIGN_DESIGN_NUMBER_H_
