#include "net/get_word.h"

#include <string_view>

namespace {

// Takes the next word off the front of `rest`; an empty view when none is left.
std::string_view nextWord(std::string_view& rest, char delimiter) {
    const auto start = rest.find_first_not_of(delimiter);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const auto end = rest.find(delimiter);
    const auto word = rest.substr(0, end);
    rest.remove_prefix(word.size());
    return word;
}

}  // namespace

std::vector<std::string> get_word(std::string text, char delimiter) {
    std::vector<std::string> words;
    std::string_view rest = text;
    for (auto word = nextWord(rest, delimiter); !word.empty(); word = nextWord(rest, delimiter)) {
        words.emplace_back(word);
    }
    return words;
}
