#ifndef VELMORA_USAGE_H_
#define VELMORA_USAGE_H_

#include <string_view>

/// The text of `velmora --help`.
std::string_view helpText();

/// The text of `velmora --version`: "velmora X.Y.Z" and a line end.
std::string_view versionText();

#endif  // VELMORA_USAGE_H_
