#ifndef VELMORA_DESIGN_NAME_TEXT_H_
#define VELMORA_DESIGN_NAME_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

/// Where the bus bit "[digits]" that ends the DEF or net-file name `name`
/// opens, or npos: a bracket escaped as written, a name that is nothing but
/// the bit, and digits with a leading zero or more than nine of them have none.
std::size_t busBitAt(std::string_view name);

/// A name as an analyser takes it from DEF or SPEF: each backslash makes the
/// next character plain (`u\[3\]` is `u[3]`).
std::string withoutEscapes(std::string_view name);

/// A name as the SPEF reader hands it on: escapes dropped but those of
/// brackets (`a\.b` is `a.b`, `a\[1\]` stays apart from the bus bit `a[1]`).
std::string readName(std::string_view name);

/// Whether `name` starts with '*', escaped or not: SPEF would read it as a
/// *NAME_MAP index, so it is written through the map.
bool startsWithStar(std::string_view name);

#endif  // VELMORA_DESIGN_NAME_TEXT_H_
