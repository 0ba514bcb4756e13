#ifndef VELMORA_SPEF_SPEF_NAMES_H_
#define VELMORA_SPEF_SPEF_NAMES_H_

#include <string>
#include <string_view>

/// A DEF or net-file name as a SPEF name that a timing analyser reads back as
/// the same name: backslash escapes (`u\[3\]`) stay as written, and so do `/`
/// (hierarchy) and `[ ]` (bus bits); every other character that is not a
/// letter, digit, '_', '.' or '|' gets a backslash before it (`$` becomes
/// `\$`; a bare one makes an analyser drop the net and all after it).
std::string spefName(std::string_view name);

#endif  // VELMORA_SPEF_SPEF_NAMES_H_
