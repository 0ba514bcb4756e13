#ifndef VELMORA_FINDING_H_
#define VELMORA_FINDING_H_

#include <cstdint>
#include <string>

#include "net/first_word.h"

/// A structural fault of a net file that the conversion passes over.
enum class Fault : std::uint8_t {
    sourceOutsideNet,
    sinkOutsideNet,
    netWithoutSource,
    secondSource,
    sinkBeforeSource,
    netNotClosed,
    endnetWithoutNet,
    netWithoutName,
    pinWithTooFewWords,
    coordinateNotANumber,
    coordinateOutOfRange,
    keywordInOtherCase,
    keywordGluedByTab,
    treeFileGiven,  ///< the file is a tree file (its first line "Circuit"): one finding, line 1
    noNetRecord,    ///< text, but no NET record in the whole file: line 0, the whole file
};

/// One fault at one line; small and fixed in size, so that findings held
/// back until their net ends can be stored compactly.
struct Finding {
    std::uint64_t line = 0;
    Fault fault = Fault::sourceOutsideNet;
    char detail = 0;         ///< 'x' or 'y' for a coordinate; the keyword's first letter
                             ///< ('N', 'E', 'S' Source, 's' Sink) for a keyword or a pin
    std::int32_t value = 0;  ///< for a coordinate that is not wholly a number: what is written
};

/// The letter that stands for `keyword` in a Finding's detail.
char detailOf(Keyword keyword);

/// The message for a finding: what is wrong, then what the conversion makes of it.
std::string messageOf(const Finding& finding);

/// What is wrong, alone ("second Source in one net").
std::string faultOf(const Finding& finding);

#endif  // VELMORA_FINDING_H_
