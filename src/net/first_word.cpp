/*
 * Spells the net file's keywords and works out which one a line's first word was meant to be. The
 * exact match is tried first, so a correct keyword is not classed as a near miss; the looser
 * comparisons ignore letter case and, when the word holds tabs, take it piece by piece.
 */
#include "net/first_word.h"

#include "support/file_io.h"

namespace {

constexpr Keyword kKeywords[] = {Keyword::net, Keyword::endnet, Keyword::source, Keyword::sink};

Keyword keywordIgnoringCase(std::string_view word) {
    for (const Keyword keyword : kKeywords) {
        if (equalIgnoringCase(word, keywordText(keyword))) return keyword;
    }
    return Keyword::none;
}

}  // namespace

std::string_view keywordText(Keyword keyword) {
    switch (keyword) {
        case Keyword::net:
            return "NET";
        case Keyword::endnet:
            return "ENDNET";
        case Keyword::source:
            return "Source";
        case Keyword::sink:
            return "Sink";
        case Keyword::none:
            break;
    }
    return "";
}

FirstWord classifyFirstWord(std::string_view word) {
    if (const Keyword exact = keywordOf(word); exact != Keyword::none) {
        return {FirstWord::Kind::keyword, exact};
    }
    if (word.find('\t') == std::string_view::npos) {
        const Keyword meant = keywordIgnoringCase(word);
        return {meant != Keyword::none ? FirstWord::Kind::otherCase : FirstWord::Kind::other,
                meant};
    }
    // The first piece that matches wins: "NET\tn1" matches at once, while "\tSink" first yields an
    // empty piece, then "Sink".
    while (!word.empty()) {
        const auto tab = word.find('\t');
        const Keyword meant = keywordIgnoringCase(word.substr(0, tab));
        if (meant != Keyword::none) return {FirstWord::Kind::gluedByTab, meant};
        if (tab == std::string_view::npos) break;
        word.remove_prefix(tab + 1);
    }
    return {FirstWord::Kind::other, Keyword::none};
}
