#ifndef VELMORA_USAGE_H_
#define VELMORA_USAGE_H_

#include <string>
#include <string_view>

/// The text of `velmora --help`: the synopsis made from the option table,
/// then the formats, options and exit statuses.
std::string helpText();

/// The text of `velmora --version`: "velmora X.Y.Z" and a line end.
std::string_view versionText();

#endif  // VELMORA_USAGE_H_
