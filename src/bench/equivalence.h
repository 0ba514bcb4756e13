#ifndef VELMORA_EQUIVALENCE_H_
#define VELMORA_EQUIVALENCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_netlist.h"
#include "bench/two_input_rewrite.h"

/// What a proof of equivalence found.
struct EquivalenceReport {
    bool equivalent = true;
    std::uint64_t gatesProved = 0;   ///< rewritten gates checked on every input combination
    std::uint64_t gatesByShape = 0;  ///< wider ones proved by the shape of their tree
    std::uint64_t patterns = 0;      ///< patterns on which the whole netlists agree
    std::uint64_t line = 0;          ///< where a difference lies (0: the netlist as a whole)
    std::string difference;          ///< what differs, on which pattern
};

/// Proves each rewritten gate alone: the statements that replace it (parsed
/// back from the rewritten text) must use only its inputs and new names, keep
/// at most two inputs each, define its output once, and compute its function
/// on all 2^k combinations of its k inputs. Above 16 inputs, where that is too
/// many, the replacement must instead be a tree of the gate's associative base
/// type over exactly its inputs (and agree on a few random patterns).
EquivalenceReport proveGatesLocally(const std::vector<Statement>& original,
                                    const std::vector<Statement>& rewritten,
                                    const std::vector<TwoInputRewrite::Replacement>& replacements);

/// proveGatesLocally on the replacements alone, each read back from its
/// lines of `rewrite.text`: cheap enough to run on every rewrite.
EquivalenceReport proveReplacements(const std::vector<Statement>& original,
                                    const TwoInputRewrite& rewrite);

/// Simulates both netlists, flip-flop outputs as extra inputs and their inputs
/// as extra outputs, 64 patterns a word: every pattern for at most 16 such
/// inputs, otherwise all-zeros, all-ones and 4158 random patterns. Compares
/// every output by name.
EquivalenceReport simulateBoth(const Circuit& original, const Circuit& rewritten);

#endif  // VELMORA_EQUIVALENCE_H_
