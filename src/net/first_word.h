#ifndef VELMORA_NET_FIRST_WORD_H_
#define VELMORA_NET_FIRST_WORD_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "net/padded_word.h"

/// The one place that knows the net file's keywords. A line's record is named
/// by its first word, compared exactly and case-sensitively; only the space
/// separates words, so a tab is part of a word.
enum class Keyword : std::uint8_t { none, net, endnet, source, sink };

/// 0: neither, 1: "Sink", 2: "Source". Tells the two pin records apart without
/// branches: they come in runs of random length, and a branch per pin
/// mispredicts. Reads the word's first six bytes, which the record scanner's
/// padding keeps readable even for a shorter word.
inline unsigned pinKeywordOf(PaddedWord word) {
    const auto firstFour = [](const char* p) {
        std::uint32_t bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        return bytes;
    };
    const std::uint32_t start = firstFour(word.data());
    // Bitwise on purpose: `&&` would bring the branches back.
    const auto bit = [](bool condition) { return static_cast<unsigned>(condition); };
    const unsigned isSink = bit(word.size() == 4) & bit(start == firstFour("Sink"));
    const unsigned isSource = bit(word.size() == 6) & bit(start == firstFour("Sour")) &
                              bit(word.data()[4] == 'c') & bit(word.data()[5] == 'e');
    return isSink | (isSource << 1);
}

/// True where a first word found without splitting the line ends: at a
/// space or the line feed, a carriage return right before the line feed
/// belonging to the line end.
inline bool wordEndsAt(const char* q) {
    return *q == ' ' || *q == '\n' || (*q == '\r' && q[1] == '\n');
}

/// pinKeywordOf for the first word of the line at `line`, found without
/// splitting the line: the word ends at a space or the line feed, and a
/// carriage return right before the line feed belongs to the line end. For
/// counting pins, where only this word matters (splitting it out first cost 5%
/// of a parallel run, measured).
inline unsigned pinKeywordAt(const char* line) {
    const char* p = line;
    while (*p == ' ') ++p;
    if (std::memcmp(p, "Sink", 4) == 0 && wordEndsAt(p + 4)) return 1;
    if (std::memcmp(p, "Source", 6) == 0 && wordEndsAt(p + 6)) return 2;
    return 0;
}

/// True when the first word of the line at `line` is exactly "NET", found as
/// pinKeywordAt finds pins: where a conversion of its own may start.
inline bool netKeywordAt(const char* line) {
    const char* p = line;
    while (*p == ' ') ++p;
    return std::memcmp(p, "NET", 3) == 0 && wordEndsAt(p + 3);
}

/// The record that a first word names exactly, or none.
inline Keyword keywordOf(std::string_view word) {
    if (word == "NET") return Keyword::net;
    if (word == "ENDNET") return Keyword::endnet;
    if (word == "Source") return Keyword::source;
    if (word == "Sink") return Keyword::sink;
    return Keyword::none;
}

/// The keyword's text as the net file spells it.
std::string_view keywordText(Keyword keyword);

/// What a line's first word is to a reader who wants to know what the user
/// meant, not only what the conversion reads.
struct FirstWord {
    enum class Kind : std::uint8_t {
        keyword,     ///< exactly a keyword: a record
        otherCase,   ///< a keyword in another letter case: ignored by the conversion
        gluedByTab,  ///< a keyword (in any case) joined to more text by tabs: ignored
        other,       ///< anything else: ignored
    };
    Kind kind = Kind::other;
    Keyword keyword = Keyword::none;  ///< the keyword meant, for all kinds but other
};

/// Classifies a first word: exact keyword, keyword in another case, or a word
/// that, split at its tabs, holds a keyword in any case ("\tSink", "NET\tn1").
FirstWord classifyFirstWord(std::string_view word);

#endif  // VELMORA_NET_FIRST_WORD_H_
