#ifndef VELMORA_TWO_INPUT_REWRITE_H_
#define VELMORA_TWO_INPUT_REWRITE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_netlist.h"

/// A netlist rewritten into gates of at most two inputs.
struct TwoInputRewrite {
    /// The statements that stand where one gate of the original stood.
    struct Replacement {
        std::size_t statement;    ///< index of the original statement
        std::uint64_t firstLine;  ///< its first line in `text`, from 1
        std::uint64_t lineCount;  ///< how many lines replace it
        std::size_t firstByte;    ///< where those lines start in `text`
        std::size_t byteCount;    ///< and how many bytes they take
    };
    std::string text;  ///< the whole rewritten netlist, lines ended by LF
    std::vector<Replacement> replacements;
    std::vector<NetlistError> warnings;  ///< new names that had to differ from the rule's
};

/// Rewrites line by line, in place and in order. Gates of at most two inputs
/// and every other line stay as they are. A NAND or NOR written in upper case
/// with three or four inputs becomes what transMultiToTwo writes for it;
/// every other gate of three or more inputs becomes a balanced tree of
/// two-input gates. New signals are named after the gate's output, "TEMPA",
/// "TEMPB" and so on; where one of those names is already taken (by a signal of
/// `circuit` or an earlier new name), the gate's new names all get a suffix
/// "_N" instead, and a warning says so.
TwoInputRewrite rewriteToTwoInputs(const std::vector<Statement>& statements,
                                   const Circuit& circuit);

#endif  // VELMORA_TWO_INPUT_REWRITE_H_
