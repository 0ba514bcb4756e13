#ifndef VELMORA_SPEF_SPEF_NAMES_H_
#define VELMORA_SPEF_SPEF_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

#include "design/name_text.h"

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

/// `text` inside the double quotes of a SPEF header line: '"' and '\' with a
/// backslash before them.
std::string spefQuoted(std::string_view text);

#endif  // VELMORA_SPEF_SPEF_NAMES_H_
