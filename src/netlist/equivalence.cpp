/*
 * Checks in two ways that a netlist rewritten into gates of at most two inputs computes what the
 * original did. GateProver reads one gate's replacement back onto small local slots and proves it
 * against that gate. The gate as read back can go to RewrittenCircuit, which joins the steps of
 * all statements, taken in order, into one circuit. simulateBoth then runs two whole circuits on
 * the same patterns and reports the first mismatch it meets. Both ways carry 64 patterns in a
 * word, take exhaustive patterns from exhaustiveWord and draw the others from a fixed seed, so a
 * result can be repeated exactly.
 */
#include "netlist/equivalence.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "netlist/split_mix.h"
#include "support/cleanup_signals.h"

namespace {

// Stands for no slot, an empty table entry or no statement, depending on the vector, so no real
// number may reach it.
constexpr std::uint32_t kNone = ~std::uint32_t{0};
// Gates up to this wide are proved on every input combination (2^16 patterns
// at most); wider ones by the shape of their tree.
constexpr unsigned kMaxExhaustiveGateInputs = 16;
constexpr std::uint64_t kShapeCheckWords = 4;  // random patterns besides the shape proof
constexpr unsigned kMaxExhaustiveSources = 16;
constexpr std::uint64_t kRandomWords = 65;  // 4160 patterns: zeros, ones and 4158 random

// Bit i of word w of an exhaustive sweep over `count` signals is pattern
// 64w + i; signal s takes bit s of the pattern number.
std::uint64_t exhaustiveWord(unsigned signal, std::uint64_t word) {
    // Entry s alternates runs of 2^s zeros and 2^s ones from bit 0 up. The lowest six bits of a
    // pattern number repeat every 64 patterns, so these words do not depend on the word number.
    static constexpr std::uint64_t kLowBits[] = {0xAAAAAAAAAAAAAAAAu, 0xCCCCCCCCCCCCCCCCu,
                                                 0xF0F0F0F0F0F0F0F0u, 0xFF00FF00FF00FF00u,
                                                 0xFFFF0000FFFF0000u, 0xFFFFFFFF00000000u};
    if (signal < 6) return kLowBits[signal];
    // Signal 7 in word 2 gives (2 >> 1) & 1 = 1, so all ones: patterns 128 to 191 all have bit 7
    // set.
    return ((word >> (signal - 6)) & 1) != 0 ? ~std::uint64_t{0} : 0;
}

// Patterns that fit `count` signals: 2^count in words of 64, the last word
// masked when fewer.
std::uint64_t wordsFor(unsigned count) {
    // Eight signals take 2^(8-6) = 4 words, which is 256 patterns.
    return count <= 6 ? 1 : std::uint64_t{1} << (count - 6);
}
std::uint64_t validBits(unsigned count) {
    // Three signals have 2^3 = 8 patterns and so the mask 0xFF. Six or more fill the word and are
    // handled apart, since a shift by 64 would be undefined.
    return count >= 6 ? ~std::uint64_t{0} : (std::uint64_t{1} << (std::uint64_t{1} << count)) - 1;
}

// Spells out one pattern: `values` holds a word for each signal in the order of `nameOf`, and
// `bit` picks the pattern within those words.
template <class Names>
std::string patternText(std::size_t count, const Names& nameOf,
                        const std::vector<std::uint64_t>& values, unsigned bit) {
    constexpr std::size_t kShown = 64;
    std::string text;
    for (std::size_t i = 0; i < count && i < kShown; ++i) {
        if (i != 0) text += ' ';
        text.append(nameOf(i));
        text += (values[i] >> bit) & 1 ? "=1" : "=0";
    }
    if (count > kShown) text += " ...";
    return text;
}

// The new names a replacement defines, by the text that reads them back:
// open addressing sized for the replacement's lines, so that a gate of a
// million inputs is read back in one pass without rehashing.
class DefinedNames {
  public:
    explicit DefinedNames(std::size_t lines) {
        // A power of two, so that masking with size - 1 wraps the probe. Twice the lines keeps the
        // table at most half full, so a search for an absent name ends at an empty entry; 20 lines
        // give 64 entries.
        std::size_t size = 16;
        while (size < 2 * lines) size *= 2;
        keys_.resize(size);
        slots_.assign(size, kNone);
    }
    std::uint32_t find(std::string_view name) const {
        for (std::size_t at = start(name);; at = (at + 1) & (keys_.size() - 1)) {
            if (slots_[at] == kNone) return kNone;
            if (keys_[at] == name) return slots_[at];
        }
    }
    // Does not look for the name first, so the caller must have had kNone from find. It must not
    // be called more often than the line count given at construction, as the table never grows.
    void add(std::string_view name, std::uint32_t slot) {
        std::size_t at = start(name);
        while (slots_[at] != kNone) at = (at + 1) & (keys_.size() - 1);
        keys_[at] = name;
        slots_[at] = slot;
    }

  private:
    std::size_t start(std::string_view name) const {
        return SignalTable::hash(name) & (keys_.size() - 1);
    }
    // Views only: the text they point into must outlive the table.
    std::vector<std::string_view> keys_;
    std::vector<std::uint32_t> slots_;
};

}  // namespace

GateProver::GateProver(const Netlist& netlist, const NameClashes& clashes)
    : netlist_(netlist), clashes_(clashes), slotOf_(netlist.signals.size(), kNone) {}

// Works in stages and returns at the first failure: number the gate's inputs, read the replacement
// line by line into steps, check the tree's shape if the gate is wide, then compare values. The
// report is touched only after the last stage has passed.
std::string GateProver::prove(std::size_t index, std::string_view replacement,
                              EquivalenceReport& report, ReadBackGate* readBack) {
    const Statement& gate = netlist_.statements[index];
    const std::string gateName(netlist_.nameOf(gate.signal));
    gate_.inputSignals.clear();
    gate_.steps.clear();
    for (const auto input : netlist_.inputsOf(gate)) {
        // An input listed twice keeps one slot: AND(a, b, a) puts a in slot 0 and b in slot 1.
        if (slotOf_[input] != kNone) continue;
        slotOf_[input] = static_cast<std::uint32_t>(gate_.inputSignals.size());
        gate_.inputSignals.push_back(input);
    }
    // The gate's slots are cleared on every way out.
    struct Clear {
        GateProver& prover;
        ~Clear() {
            // slotOf_ covers every signal of the netlist and lives as long as the prover, so only
            // the entries this gate set are reset. One left behind would pass as an input of the
            // next gate.
            for (const auto signal : prover.gate_.inputSignals) prover.slotOf_[signal] = kNone;
        }
    } clear{*this};
    gate_.slots = static_cast<std::uint32_t>(gate_.inputSignals.size());
    // A narrow gate's inputs are found among its own by their names' hashes,
    // without a look into the whole table.
    const bool narrow = gate_.inputSignals.size() <= kMaxExhaustiveGateInputs;
    inputHashes_.clear();
    if (narrow) {
        for (const auto signal : gate_.inputSignals) {
            inputHashes_.push_back(SignalTable::hash(netlist_.nameOf(signal)));
        }
    }
    const auto inputSlot = [&](std::string_view input) -> std::uint32_t {
        if (!narrow) {
            const auto signal = netlist_.signals.find(input);
            // A signal of the netlist that this gate does not read also yields kNone, because its
            // slotOf_ entry is unset.
            return signal == SignalTable::kAbsent ? kNone : slotOf_[signal];
        }
        const std::uint64_t h = SignalTable::hash(input);
        for (std::uint32_t i = 0; i < inputHashes_.size(); ++i) {
            // Different names can share a hash, so the name itself decides.
            if (inputHashes_[i] == h && netlist_.nameOf(gate_.inputSignals[i]) == input) return i;
        }
        return kNone;
    };
    gate_.outputSlot = kNone;
    DefinedNames defined(
        static_cast<std::size_t>(std::count(replacement.begin(), replacement.end(), '\n') + 1));
    GateLine line;
    for (std::size_t start = 0; start < replacement.size();) {
        auto end = replacement.find('\n', start);
        if (end == std::string_view::npos) end = replacement.size();
        const std::string_view text = replacement.substr(start, end - start);
        start = end + 1;
        Statement::Kind kind{};
        std::uint32_t comment = 0;
        if (auto error = parseLine(text, kind, line, comment)) {
            return "its rewrite does not read back: " + *error;
        }
        // Lines that define no gate add no step.
        if (kind != Statement::Kind::gate) continue;
        const std::string name(line.name);
        if (line.inputs.size() > 2) return "'" + name + "' keeps more than two inputs";
        // The step writes the next free slot, which is claimed only once the line has passed its
        // checks. With one input, in[1] stays 0, a valid slot that evaluateGate does not look at.
        ReadBackGate::Step step{
            line.type, static_cast<std::uint8_t>(line.inputs.size()), {0, 0}, gate_.slots};
        for (std::size_t k = 0; k < line.inputs.size(); ++k) {
            const std::string_view input = line.inputs[k];
            std::uint32_t slot = kNone;
            if (const auto known = defined.find(input); known != kNone) {
                // The gate's output may not feed another step, even when it is defined before the
                // last line.
                slot = known == gate_.outputSlot ? kNone : known;
            } else {
                slot = inputSlot(input);
            }
            if (slot == kNone) {
                return "'" + name + "' uses '" + std::string(input) +
                       "', which is neither an input of the gate nor defined before it";
            }
            step.in[k] = slot;
        }
        const auto signal = line.name == gateName ? gate.signal : netlist_.signals.find(line.name);
        // Must come before the test against the shared names, so that a name repeated within one
        // replacement is reported as such and not blamed on another gate.
        if (defined.find(line.name) != kNone ||
            (signal != SignalTable::kAbsent && slotOf_[signal] != kNone)) {
            return "'" + name + "' is defined twice or is one of the gate's inputs";
        }
        if (signal != SignalTable::kAbsent && signal != gate.signal) {
            return "'" + name + "' is already a signal of the netlist";
        }
        // sharedNames_ is kept from call to call, but only gates flagged in betweenGates pay for
        // it. Since their new names stay in the set, such a gate can be proved only once with the
        // same prover.
        if (signal == SignalTable::kAbsent && clashes_.betweenGates[index] &&
            !sharedNames_.insert(name).second) {
            return "'" + name + "' is defined by another gate's rewrite too";
        }
        // Added after the line's own inputs were looked up, so a step cannot read itself. Each
        // step therefore reads only inputs and earlier steps, and running them in order is enough.
        defined.add(line.name, gate_.slots);
        if (signal == gate.signal) gate_.outputSlot = gate_.slots;
        ++gate_.slots;
        gate_.steps.push_back(step);
    }
    if (gate_.outputSlot == kNone) return "nothing defines '" + gateName + "'";

    const auto k = static_cast<unsigned>(gate_.inputSignals.size());
    const bool exhaustive = k <= kMaxExhaustiveGateInputs;
    if (!exhaustive) {
        // A wide gate's proof without its 2^k combinations: a tree of
        // two-input gates of the gate's associative base (AND, OR or XOR),
        // the gate's own type at the root, every new signal used once, and
        // the gate's inputs as leaves exactly as often as the gate lists
        // them computes the gate's function whatever the grouping.
        const std::string mismatch = "its rewrite is not a tree of two-input " +
                                     std::string(nameOf(associativeBaseOf(gate.type))) +
                                     " gates over its inputs";
        // With 17 distinct inputs the counts work out only for 16 steps: 17 leaves and 15 inner
        // results make 32 uses, two for each step.
        std::vector<std::uint64_t> uses(gate_.slots, 0);
        for (const auto& step : gate_.steps) {
            const GateType expected =
                step.out == gate_.outputSlot ? gate.type : associativeBaseOf(gate.type);
            if (step.type != expected || step.count != 2) return mismatch;
            ++uses[step.in[0]];
            ++uses[step.in[1]];
        }
        std::vector<std::uint64_t> listed(k, 0);
        for (const auto input : netlist_.inputsOf(gate)) ++listed[slotOf_[input]];
        for (std::uint32_t slot = 0; slot < gate_.slots; ++slot) {
            // An input must be used as often as the gate lists it, which matters for XOR, where a
            // second use cancels the first. The root is used by nothing, and every other new
            // signal once, so no step is left dangling.
            const std::uint64_t want = slot < k ? listed[slot] : slot == gate_.outputSlot ? 0 : 1;
            if (uses[slot] != want) return mismatch;
        }
    }
    const std::uint64_t words = exhaustive ? wordsFor(k) : kShapeCheckWords;
    const std::uint64_t valid = exhaustive ? validBits(k) : ~std::uint64_t{0};
    std::vector<std::uint64_t> values(gate_.slots);
    std::vector<std::uint64_t> listedValues(gate.inputCount);
    SplitMix64 random{0x5EED};
    for (std::uint64_t w = 0; w < words; ++w) {
        for (unsigned i = 0; i < k; ++i)
            values[i] = exhaustive ? exhaustiveWord(i, w) : random.next();
        // The inputs hold the first k slots and were just set; the steps fill in the rest in
        // order.
        for (const auto& step : gate_.steps) {
            const std::uint64_t operands[2] = {values[step.in[0]], values[step.in[1]]};
            values[step.out] = evaluateGate(step.type, operands, step.count);
        }
        const auto inputs = netlist_.inputsOf(gate);
        // Spreads the slots back over the gate's full input list, repeats included, so that XOR(a,
        // a) is expected to be 0.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            listedValues[i] = values[slotOf_[inputs[i]]];
        const std::uint64_t expected =
            evaluateGate(gate.type, listedValues.data(), listedValues.size());
        // With fewer than six inputs the upper bits repeat patterns already covered, and the mask
        // drops them. The lowest bit left set names the pattern to report.
        const std::uint64_t differ = (expected ^ values[gate_.outputSlot]) & valid;
        if (differ == 0) continue;
        return "its rewrite computes another function: they differ for " +
               patternText(
                   k, [&](std::size_t i) { return netlist_.nameOf(gate_.inputSignals[i]); }, values,
                   static_cast<unsigned>(__builtin_ctzll(differ)));
    }
    ++(exhaustive ? report.gatesProved : report.gatesByShape);
    if (readBack != nullptr) *readBack = gate_;
    return {};
}

RewrittenCircuit::RewrittenCircuit(const Netlist& netlist, const Circuit& original)
    : netlist_(netlist), original_(original), firstGate_(netlist.statements.size() + 1, 0) {
    // Signals of the original keep their numbers, so sources and sinks carry over as they are; new
    // signals are numbered from signalCount up.
    out_.signalCount = original.signalCount;
    out_.sources = original.sources;
    out_.sinks = original.sinks;
    out_.primaryOutputs = original.primaryOutputs;
}

// Together with keep, this must be called once for each gate statement other than a flip-flop, in
// statement order, because finish takes a statement's gates to end where the next one's begin.
void RewrittenCircuit::add(std::size_t statement, const ReadBackGate& gate) {
    firstGate_[statement] = static_cast<std::uint32_t>(out_.gates.size());
    const auto inputs = static_cast<std::uint32_t>(gate.inputSignals.size());
    signalOfSlot_.assign(gate.inputSignals.begin(), gate.inputSignals.end());
    for (std::uint32_t slot = inputs; slot < gate.slots; ++slot) {
        // With 100 signals and three inputs, slots 3, 4 and 5 become 100, 101 and the gate's own
        // signal if slot 5 is the output.
        signalOfSlot_.push_back(slot == gate.outputSlot ? netlist_.statements[statement].signal
                                                        : original_.signalCount + (slot - inputs));
    }
    // The count includes the output's slot, because slots after it keep their offset: with the
    // output in slot 3 of that example, slot 5 becomes 102.
    scratch_ = std::max(scratch_, gate.slots - inputs);
    for (const auto& step : gate.steps) {
        out_.gates.push_back({step.type, signalOfSlot_[step.out],
                              static_cast<std::uint32_t>(out_.ownFanin.size()), step.count});
        for (std::uint8_t k = 0; k < step.count; ++k)
            out_.ownFanin.push_back(signalOfSlot_[step.in[k]]);
    }
}

void RewrittenCircuit::keep(std::size_t statement) {
    const Statement& s = netlist_.statements[statement];
    firstGate_[statement] = static_cast<std::uint32_t>(out_.gates.size());
    out_.gates.push_back(
        {s.type, s.signal, static_cast<std::uint32_t>(out_.ownFanin.size()), s.inputCount});
    const auto in = netlist_.inputsOf(s);
    out_.ownFanin.insert(out_.ownFanin.end(), in.begin(), in.end());
}

// Puts the gates in evaluation order and hands the circuit over by moving it out, so it can be
// called only once, after the last add or keep.
Circuit RewrittenCircuit::finish() {
    // Where each original gate's statement begins and ends among the gates.
    std::vector<std::uint32_t> statementOf(netlist_.signals.size(), kNone);
    std::vector<std::uint32_t> endOf(netlist_.statements.size(), 0);
    std::uint32_t end = static_cast<std::uint32_t>(out_.gates.size());
    // Going backwards, each statement ends where the one after it begins. First gates 0, 3 and 4
    // with six gates in all give the ends 3, 4 and 6.
    for (std::size_t i = netlist_.statements.size(); i-- > 0;) {
        const Statement& s = netlist_.statements[i];
        // Skipped statements do not move `end`, so a gate added for a flip-flop would fall into
        // the range of the statement before it.
        if (s.kind != Statement::Kind::gate || s.type == GateType::flipFlop) continue;
        statementOf[s.signal] = static_cast<std::uint32_t>(i);
        endOf[i] = end;
        end = firstGate_[i];
    }
    out_.sequence.reserve(out_.gates.size());
    // A replacement's steps stay side by side in the sequence. This is what lets all replacements
    // share the same scratch numbers: one is done with them before the next overwrites them.
    for (const std::uint32_t g : original_.sequence) {
        const std::uint32_t i = statementOf[original_.gates[g].output];
        for (std::uint32_t k = firstGate_[i]; k < endOf[i]; ++k) out_.sequence.push_back(k);
    }
    out_.signalCount += scratch_;
    // Set only now that ownFanin has stopped growing. The gates' firstInput offsets were counted
    // in ownFanin and index fanin, which the simulation reads.
    out_.fanin = out_.ownFanin;
    return std::move(out_);
}

namespace {

// Simulates kLanes words (64 patterns each) per pass: a signal's words sit
// side by side, so a gate reads one cache line per input for all of them.
constexpr std::size_t kLanes = 8;

// Holds one circuit's signal values, eight words each: signal 3 has words 24 to 31. It refers to
// the circuit without owning it, so the circuit must outlive it.
class Simulation {
  public:
    explicit Simulation(const Circuit& circuit)
        : circuit_(circuit), values_(std::size_t{circuit.signalCount} * kLanes) {}

    /// `sourceValues` holds kLanes words for each source, one after another.
    void run(const std::vector<std::uint64_t>& sourceValues) {
        // Sources go in first, as the gates in the sequence read them.
        for (std::size_t i = 0; i < circuit_.sources.size(); ++i) {
            std::copy_n(&sourceValues[i * kLanes], kLanes, at(circuit_.sources[i]));
        }
        for (const std::uint32_t g : circuit_.sequence) {
            const Circuit::Gate& gate = circuit_.gates[g];
            std::uint64_t acc[kLanes];
            const std::uint32_t* in = &circuit_.fanin[gate.firstInput];
            // Every gate needs at least one input, since the first is loaded before the type is
            // looked at. The loops below therefore start at 1, and one-input types have nothing
            // left to combine.
            std::copy_n(at(in[0]), kLanes, acc);
            switch (gate.type) {
                case GateType::andGate:
                case GateType::nandGate:
                    for (std::uint32_t k = 1; k < gate.inputCount; ++k) {
                        const std::uint64_t* v = at(in[k]);
                        for (std::size_t l = 0; l < kLanes; ++l) acc[l] &= v[l];
                    }
                    break;
                case GateType::orGate:
                case GateType::norGate:
                    for (std::uint32_t k = 1; k < gate.inputCount; ++k) {
                        const std::uint64_t* v = at(in[k]);
                        for (std::size_t l = 0; l < kLanes; ++l) acc[l] |= v[l];
                    }
                    break;
                case GateType::xorGate:
                case GateType::xnorGate:
                    for (std::uint32_t k = 1; k < gate.inputCount; ++k) {
                        const std::uint64_t* v = at(in[k]);
                        for (std::size_t l = 0; l < kLanes; ++l) acc[l] ^= v[l];
                    }
                    break;
                case GateType::notGate:
                case GateType::buffer:
                case GateType::flipFlop:
                    break;
            }
            const bool inverted = gate.type == GateType::nandGate ||
                                  gate.type == GateType::norGate ||
                                  gate.type == GateType::xnorGate || gate.type == GateType::notGate;
            // XOR with all ones inverts and with zero changes nothing, so one loop stores both
            // kinds of gate.
            const std::uint64_t flip = inverted ? ~std::uint64_t{0} : 0;
            std::uint64_t* out = at(gate.output);
            for (std::size_t l = 0; l < kLanes; ++l) out[l] = acc[l] ^ flip;
        }
    }

    // The kLanes words of a sink, valid until the next run overwrites them.
    const std::uint64_t* sink(std::size_t index) const { return at(circuit_.sinks[index]); }

  private:
    std::uint64_t* at(std::uint32_t signal) { return &values_[std::size_t{signal} * kLanes]; }
    const std::uint64_t* at(std::uint32_t signal) const {
        return &values_[std::size_t{signal} * kLanes];
    }

    const Circuit& circuit_;
    std::vector<std::uint64_t> values_;
};

// Compares position by position, so the same names in another order do not match. simulateBoth
// relies on this when it feeds both circuits one list of values and compares sinks by index.
bool sameNames(const std::vector<std::uint32_t>& a, const SignalNames& aNames,
               const std::vector<std::uint32_t>& b, const SignalNames& bNames) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (aNames(a[i]) != bNames(b[i])) return false;
    }
    return true;
}

}  // namespace

EquivalenceReport simulateBoth(const Circuit& original, const SignalNames& originalNames,
                               const Circuit& rewritten, const SignalNames& rewrittenNames) {
    EquivalenceReport report;
    if (!sameNames(original.sources, originalNames, rewritten.sources, rewrittenNames) ||
        !sameNames(original.sinks, originalNames, rewritten.sinks, rewrittenNames)) {
        report.equivalent = false;
        report.difference = "the inputs, outputs or flip-flops are not the same";
        return report;
    }
    const unsigned n = static_cast<unsigned>(original.sources.size());
    const bool exhaustive = n <= kMaxExhaustiveSources;
    // Ten sources take 16 words, or two rounds of eight lanes; the 65 random words take nine
    // rounds, the last with a single live lane.
    const std::uint64_t words = exhaustive ? wordsFor(n) : kRandomWords;
    const std::uint64_t valid = exhaustive ? validBits(n) : ~std::uint64_t{0};
    Simulation a(original);
    Simulation b(rewritten);
    std::vector<std::uint64_t> values(std::size_t{n} * kLanes);
    std::vector<std::uint64_t> word(n);
    SplitMix64 random{0x5EED};
    for (std::uint64_t first = 0; first < words; first += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const std::uint64_t w = first + lane;
            // A lane past the end always has one before it to copy, because `first` itself is
            // below `words`. In random word 0, clearing the low two bits and setting bit 1 gives
            // every source 0 in pattern 0 and 1 in pattern 1.
            for (unsigned i = 0; i < n; ++i) {
                // Pattern 0 is all zeros and pattern 1 all ones; lanes past
                // the last word repeat it and are not compared.
                values[i * kLanes + lane] = w >= words   ? values[i * kLanes + lane - 1]
                                            : exhaustive ? exhaustiveWord(i, w)
                                            : w == 0     ? (random.next() & ~std::uint64_t{3}) | 2
                                                         : random.next();
            }
        }
        // The two simulations share nothing: one of them on a thread of its own,
        // a raw one and not the ordered pipeline, as a simulation allocates
        // nothing, so cannot throw, and a pipeline a round would cost more
        // than the round. The thread blocks the cleanup signals.
        std::thread other;
        try {
            other = std::thread([&] {
                blockCleanupSignalsInThisThread();
                b.run(values);
            });
        } catch (const std::system_error&) {
            // No thread could be started, so this one does both runs, with the same result but
            // more slowly.
            b.run(values);
        }
        a.run(values);
        // Must come before b's sinks are read and before the next round rewrites `values`, which
        // the thread reads by reference. After the fallback there is nothing to join.
        if (other.joinable()) other.join();
        for (std::size_t s = 0; s < original.sinks.size(); ++s) {
            const std::uint64_t* x = a.sink(s);
            const std::uint64_t* y = b.sink(s);
            // The second condition leaves out the lanes that merely repeat the last word.
            for (std::size_t lane = 0; lane < kLanes && first + lane < words; ++lane) {
                const std::uint64_t differ = (x[lane] ^ y[lane]) & valid;
                if (differ == 0) continue;
                // Gathers this lane's word of each source, as `values` keeps the eight lanes of a
                // source together.
                for (unsigned i = 0; i < n; ++i) word[i] = values[i * kLanes + lane];
                report.equivalent = false;
                // Sinks list the primary outputs first and the flip-flop inputs after them, so the
                // index tells which kind differs.
                report.difference =
                    std::string(s < original.primaryOutputs ? "output '" : "flip-flop input '") +
                    std::string(originalNames(original.sinks[s])) + "' differs for " +
                    patternText(
                        n, [&](std::size_t i) { return originalNames(original.sources[i]); }, word,
                        static_cast<unsigned>(__builtin_ctzll(differ)));
                return report;
            }
        }
    }
    // Below six sources a word holds fewer than 64 distinct patterns, so three sources count as 8.
    // After a mismatch the count stays 0.
    report.patterns = exhaustive ? (n >= 6 ? words * 64 : std::uint64_t{1} << n) : words * 64;
    return report;
}
