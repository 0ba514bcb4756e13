#ifndef VELMORA_TWO_INPUT_REWRITE_H_
#define VELMORA_TWO_INPUT_REWRITE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "netlist/bench_netlist.h"

/// Where a rewrite's new names (a gate's output, "TEMP" and more) can clash,
/// found once for a netlist: only where some signal's name is another's
/// followed by "TEMP" and more (as "yTEMPA" is "y"'s).
struct NameClashes {
    /// By signal: some signal's name so begins with this one's, so one of
    /// the new names of a gate with this output may be taken.
    std::vector<bool> withSignals;
    /// By statement: the gate's output and another gate's are so related, so
    /// the two gates could be given the same new name. Only those gates need
    /// to remember the names they were given; every other new name is told
    /// apart by its own gate.
    std::vector<bool> betweenGates;
};
NameClashes findNameClashes(const Netlist& netlist);

/// Rewrites a netlist one statement at a time, in order. Gates of at most two
/// inputs and every other line stay as they are (their line ends become LF).
/// A NAND or NOR written in upper case with three or four inputs becomes
/// what transMultiToTwo writes for it, given the inputs as parsed; every other
/// gate of three or more inputs becomes a balanced tree of two-input gates.
/// New signals are named after the gate's output, "TEMPA", "TEMPB" and so on;
/// where one of those names is taken (by a signal of the netlist or an
/// earlier new name), all the gate's new names get a suffix "_N" instead, the
/// gate keeps its shape, and a warning names them.
class TwoInputRewriter {
  public:
    TwoInputRewriter(const Netlist& netlist, const NameClashes& clashes);

    /// Appends to `out` the lines that stand for statement `index`, each ended
    /// by LF. For a replaced gate, `replacementStart` is where its replacement
    /// begins in `out` (after the gate's comment, which keeps a line of its
    /// own); otherwise std::string::npos.
    void rewrite(std::size_t index, std::string& out, std::size_t& replacementStart);

    /// The warnings so far: new names that had to differ from the rule's.
    const std::vector<NetlistError>& warnings() const { return warnings_; }

  private:
    std::string newName(std::size_t statement, std::size_t index) const;
    void chooseNames(std::size_t statement, std::size_t count);
    void writeRule(const Statement& s, std::string& out) const;
    std::size_t writeTree(const Statement& s, std::size_t begin, std::size_t end, std::size_t& next,
                          std::string& out) const;
    void appendInput(const Statement& s, std::size_t k, std::string& out) const;

    const Netlist& netlist_;
    const NameClashes& clashes_;
    std::vector<std::string_view> inputNames_;  // the gate in hand's, from its own line
    std::unordered_set<std::string> given_;     // new names of gates that may share them
    std::vector<NetlistError> warnings_;
    std::string suffix_;  // the current gate's, "" or "_N"
};

/// A whole rewrite in memory, for tests and the fuzz target.
struct TwoInputRewrite {
    struct Replacement {
        std::size_t statement;  ///< index of the original statement
        std::size_t firstByte;  ///< where its replacement starts in `text`
        std::size_t byteCount;
    };
    std::string text;
    std::vector<Replacement> replacements;
    std::vector<NetlistError> warnings;
};
TwoInputRewrite rewriteToTwoInputs(const Netlist& netlist);

#endif  // VELMORA_TWO_INPUT_REWRITE_H_
