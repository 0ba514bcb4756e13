/*
 * Copies text into a string for XML, escaping markup and putting U+FFFD in place of control
 * characters and malformed UTF-8.
 */
#include "support/xml_text.h"

// Tabs and line ends count as control characters here and are replaced too. Apostrophes pass
// unescaped, so an attribute value needs double quotes around it.
std::string xmlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\xEF\xBF\xBD";  // U+FFFD: XML has no place for control characters
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A whole, shortest-form UTF-8 sequence passes; any other byte is replaced.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool whole = length != 0 && c <= 0xF4 && i + length <= text.size();
            for (std::size_t k = 1; whole && k < length; ++k) {
                whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            }
            if (whole && length == 3) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                // After 0xE0 a second byte below 0xA0 makes an overlong form; after 0xED one from
                // 0xA0 up makes a surrogate.
                whole = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
            }
            if (whole && length == 4) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                // After 0xF0 a second byte below 0x90 is overlong; after 0xF4 one from 0x90 up
                // passes U+10FFFF.
                whole = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
            }
            if (whole) {
                out.append(text.substr(i, length));
                i += length - 1;
            } else {
                // Only one byte is consumed, so a cut-off E2 82 at the end gives two replacements.
                out += "\xEF\xBF\xBD";
            }
        }
    }
    return out;
}
