#ifndef VELMORA_SUPPORT_NUMBER_TEXT_H_
#define VELMORA_SUPPORT_NUMBER_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

/// A whole word that is a finite number in decimal notation ("12", "-0.5",
/// "+3", "7.7161e-05"), read exactly as a double rounds it; nothing for
/// anything else (a part of a word, hexadecimal, inf, nan, a value beyond a
/// double's range): the one number reader of the files and the command line.
std::optional<double> numberOf(std::string_view word);

/// `value` with nine significant digits ("%.9g"): how the figures, the
/// delays and the layer file print a value.
std::string figureText(double value);

/// "KEY<TAB>VALUE<LF>": a summary's line.
std::string keyValueLine(std::string_view key, std::string_view value);

#endif  // VELMORA_SUPPORT_NUMBER_TEXT_H_
