/*
 * Turns a Finding, a small record of fault, detail letter and value, into the English text a user
 * reads. One switch pairs the fault with its consequence for the conversion; messageOf joins the
 * two halves and faultOf keeps only the first, so both word a fault alike. Detail letters are made
 * by detailOf and read back by keywordOf, and the two mappings must change together.
 */
#include "net/finding.h"

namespace {

// The keyword a finding's detail letter stands for, as the net file spells it.
std::string keywordOf(char detail) {
    // The comparison is case-sensitive because 'S' is Source and 's' is Sink; any letter not
    // tested here also reads as Sink.
    const Keyword keyword = detail == 'N'   ? Keyword::net
                            : detail == 'E' ? Keyword::endnet
                            : detail == 'S' ? Keyword::source
                                            : Keyword::sink;
    return std::string(keywordText(keyword));
}

}  // namespace

char detailOf(Keyword keyword) {
    switch (keyword) {
        case Keyword::net:
            return 'N';
        case Keyword::endnet:
            return 'E';
        case Keyword::source:
            return 'S';
        default:
            // Keyword::none lands here as well and would read back as Sink, so pass a real
            // keyword.
            return 's';
    }
}

namespace {

// What is wrong, and what the star conversion makes of it.
struct FindingText {
    std::string what;
    std::string consequence;
};

FindingText textOf(const Finding& finding) {
    // Meaningful only for the two coordinate faults, whose detail is 'x' or 'y'; other cases must
    // not append it, as their detail may be a keyword letter or 0.
    const std::string axis(1, finding.detail);
    switch (finding.fault) {
        case Fault::sourceOutsideNet:
            return {"Source outside any net", "the conversion writes its pin between trees"};
        case Fault::sinkOutsideNet:
            return {"Sink outside any net",
                    "the conversion writes its pin between trees, under the most recent source"};
        case Fault::netWithoutSource:
            return {"net without a Source",
                    "the conversion hangs its sinks under the previous source"};
        case Fault::secondSource:
            return {"second Source in one net",
                    "the conversion hangs the sinks after it under this one"};
        case Fault::sinkBeforeSource:
            return {"sink before its net's source",
                    "the conversion hangs it under the previous source"};
        case Fault::netNotClosed:
            return {"NET not closed by ENDNET", "the conversion writes no ENDTREE for it"};
        case Fault::endnetWithoutNet:
            return {"ENDNET with no open net",
                    "the conversion writes an ENDTREE that closes no tree"};
        case Fault::netWithoutName:
            return {"NET without a name", "the conversion writes a TREE line with an empty name"};
        case Fault::pinWithTooFewWords:
            return {keywordOf(finding.detail) + " with fewer than four words",
                    "the conversion reads each missing coordinate as 0"};
        case Fault::coordinateNotANumber:
            // The value is already scaled: "1,5" is read as 1, so the message ends in 10000.
            return {axis + " coordinate is not wholly a number",
                    "the conversion reads only its numeric prefix (or 0) and writes " +
                        std::to_string(finding.value)};
        // For example, 300000 scales to 3000000000, above the 32-bit maximum of 2147483647.
        case Fault::coordinateOutOfRange:
            return {axis + " coordinate out of range",
                    "scaled by 10000 it is not a 32-bit integer, so the conversion fails here"};
        case Fault::keywordInOtherCase:
            return {"keyword " + keywordOf(finding.detail) + " in another letter case",
                    "the conversion ignores this line"};
        case Fault::keywordGluedByTab:
            return {"keyword " + keywordOf(finding.detail) + " glued to more text by a tab",
                    "the conversion ignores this line, as a tab does not separate words"};
        case Fault::treeFileGiven:
            return {"a tree file, not a net file (its first line is 'Circuit')",
                    "the conversion finds no net in it"};
        case Fault::noNetRecord:
            return {"no NET record", "the conversion writes a tree file without trees"};
    }
    // Reached only by a value outside the enumeration; with no default in the switch, compilers
    // can warn when a new Fault lacks its text.
    return {"unknown fault", "?"};
}

}  // namespace

std::string messageOf(const Finding& finding) {
    const FindingText text = textOf(finding);
    return text.what + ": " + text.consequence;
}

std::string faultOf(const Finding& finding) {
    return textOf(finding).what;
}
