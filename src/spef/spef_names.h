#ifndef VELMORA_SPEF_SPEF_NAMES_H_
#define VELMORA_SPEF_SPEF_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

/// What a name names in SPEF: a net, port or cell pin, whose name may end in
/// a bus bit, or an instance, which is never a bus.
enum class SpefNameRole { net, instance };

/// A DEF or net-file name as a SPEF name that a timing analyser reads back as
/// the same name: backslash escapes (`u\[3\]`) stay as written. A DEF is
/// flat, so a `/` in its names is part of the name, not the hierarchy's
/// divider: it gets a backslash (`u1/n3` is `u1\/n3`, which the analyser
/// matches with the netlist's `\u1/n3 `). A net's, port's or pin's name that
/// ends in `[digits]`
/// keeps those brackets bare, as its bus bit; every other bracket gets a
/// backslash (`m[1]x` becomes `m\[1\]x`, which the analyser matches with
/// the netlist's `\m[1]x `), as does every character that is not a letter,
/// digit, '_', '.' or '|' (`$` becomes `\$`; a bare one makes an analyser
/// drop the net and all after it). Nothing, for a name with a byte outside
/// printable ASCII (a space, a control character, UTF-8): no analyser reads
/// such a name back as the same name.
std::optional<std::string> spefName(std::string_view name, SpefNameRole role = SpefNameRole::net);

/// Where the bus bit "[digits]" that ends the DEF or net-file name `name`
/// opens, or npos: a bracket escaped as written, a name that is nothing but
/// the bit, and digits with a leading zero or more than nine of them have none.
std::size_t busBitAt(std::string_view name);

/// `text` inside the double quotes of a SPEF header line: '"' and '\' with a
/// backslash before them.
std::string spefQuoted(std::string_view text);

/// A name as an analyser takes it from DEF or SPEF: each backslash makes the
/// next character plain (`u\[3\]` is `u[3]`).
std::string withoutEscapes(std::string_view name);

/// A name as the SPEF reader hands it on: escapes dropped but those of
/// brackets (`a\.b` is `a.b`, `a\[1\]` stays apart from the bus bit `a[1]`).
std::string readName(std::string_view name);

#endif  // VELMORA_SPEF_SPEF_NAMES_H_
