// Checks get_word's rules on arbitrary text and delimiter: no empty word, no
// delimiter inside a word, and the words joined in order are the text with
// every delimiter removed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/get_word.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char delimiter = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto words = get_word(text, delimiter);

    std::string joined;
    for (const auto& word : words) {
        if (word.empty() || word.find(delimiter) != std::string::npos) std::abort();
        joined += word;
    }
    std::string withoutDelimiters;
    for (char c : text) {
        if (c != delimiter) withoutDelimiters += c;
    }
    if (joined != withoutDelimiters) std::abort();
    // Words are maximal runs: one more than the number of inner separators.
    std::size_t runs = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != delimiter && (i == 0 || text[i - 1] == delimiter)) ++runs;
    }
    if (runs != words.size()) std::abort();
    return 0;
}
