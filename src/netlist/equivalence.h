#ifndef VELMORA_EQUIVALENCE_H_
#define VELMORA_EQUIVALENCE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "netlist/bench_netlist.h"
#include "netlist/two_input_rewrite.h"

/// What a proof of equivalence found.
struct EquivalenceReport {
    bool equivalent = true;
    std::uint64_t gatesProved = 0;   ///< rewritten gates checked on every input combination
    std::uint64_t gatesByShape = 0;  ///< wider ones proved by the shape of their tree
    std::uint64_t patterns = 0;      ///< patterns on which the whole netlists agree
    std::string difference;          ///< what differs, on which pattern
};

/// A replaced gate's statements as read back, on local slots: the gate's
/// distinct inputs first (`inputSignals`), then one slot per new signal.
struct ReadBackGate {
    struct Step {
        GateType type;
        std::uint8_t count;  ///< one or two inputs
        std::uint32_t in[2];
        std::uint32_t out;
    };
    std::vector<std::uint32_t> inputSignals;
    std::vector<Step> steps;
    std::uint32_t outputSlot = 0;
    std::uint32_t slots = 0;
};

/// Proves replaced gates one at a time: the lines that replace a gate, read
/// back, must use only its inputs and new names that are no signal of the
/// netlist, keep at most two inputs each, define its output once, and compute
/// its function on all 2^k combinations of its k inputs. Above 16 inputs,
/// where that is too many, they must instead be a tree of the gate's
/// associative base type over exactly its inputs (and agree on a few random
/// patterns). Works on signal numbers, never on maps of names to names.
class GateProver {
  public:
    GateProver(const Netlist& netlist, const NameClashes& clashes);

    /// An empty text when `replacement` (lines ended by LF) computes statement
    /// `index`, else what is wrong; counts the gate in `report`. With `readBack`,
    /// also hands out the gate as read.
    std::string prove(std::size_t index, std::string_view replacement, EquivalenceReport& report,
                      ReadBackGate* readBack = nullptr);

  private:
    const Netlist& netlist_;
    const NameClashes& clashes_;
    std::unordered_set<std::string> sharedNames_;  // new names of gates that may share them
    std::vector<std::uint32_t> slotOf_;            // by signal; kNone outside the gate in hand
    std::vector<std::uint64_t> inputHashes_;       // of the gate's distinct inputs' names
    ReadBackGate gate_;
};

/// Builds the rewritten netlist's circuit as the gates are read back, in file
/// order: each replaced gate's steps, every other gate as it was. Its
/// sequence is the original's with each replaced gate's steps in its place:
/// the original already puts every gate after those that feed it, and so does
/// each replacement, which reads only the gate's inputs and its own new
/// signals. Those are read nowhere else, so every replacement uses the same
/// few numbers for them.
class RewrittenCircuit {
  public:
    RewrittenCircuit(const Netlist& netlist, const Circuit& original);
    void add(std::size_t statement, const ReadBackGate& gate);  ///< a replaced gate
    void keep(std::size_t statement);                           ///< a gate left as it was
    Circuit finish();

  private:
    const Netlist& netlist_;
    const Circuit& original_;
    Circuit out_;
    std::vector<std::uint32_t> firstGate_;  // by statement, into out_.gates
    std::vector<std::uint32_t> signalOfSlot_;
    std::uint32_t scratch_ = 0;  // new-signal numbers the widest replacement needs
};

using SignalNames = std::function<std::string_view(std::uint32_t)>;

/// Simulates both circuits, flip-flop outputs as extra inputs and their
/// inputs as extra outputs, 64 patterns a word: every pattern for at most 16
/// such inputs, otherwise all-zeros, all-ones and 4158 random patterns.
/// Compares every output by name.
EquivalenceReport simulateBoth(const Circuit& original, const SignalNames& originalNames,
                               const Circuit& rewritten, const SignalNames& rewrittenNames);

#endif  // VELMORA_EQUIVALENCE_H_
