#ifndef VELMORA_SUPPORT_XML_TEXT_H_
#define VELMORA_SUPPORT_XML_TEXT_H_

#include <string>
#include <string_view>

/// Text for XML: markup characters escaped, control characters and invalid
/// UTF-8 replaced.
std::string xmlText(std::string_view text);

#endif  // VELMORA_SUPPORT_XML_TEXT_H_
