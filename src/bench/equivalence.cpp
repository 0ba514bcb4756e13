/*
 * Checks that a netlist rewritten into gates of at most two inputs still computes what the
 * original did. LocalProof compares one gate with the statements that replace it;
 * proveGatesLocally takes those statements from a parsed netlist, proveReplacements parses them
 * from the rewritten text. simulateBoth instead runs two whole circuits on the same patterns and
 * compares their sinks. Values are packed 64 patterns to a word, one bit each, so a nonzero XOR of
 * two words marks the patterns that disagree. Each check stops at the first difference and
 * describes it in the report.
 */
#include "bench/equivalence.h"

#include <unordered_map>

#include "bench/split_mix.h"

namespace {

// Gates up to this wide are proved on every input combination (2^16 patterns
// at most); wider ones by the shape of their tree.
constexpr unsigned kMaxExhaustiveGateInputs = 16;
// Four words make 256 patterns, used only for gates above the exhaustive limit.
constexpr std::uint64_t kShapeCheckWords = 4;  // random patterns besides the shape proof
// At this limit a full sweep takes 1024 words, or 65536 patterns.
constexpr unsigned kMaxExhaustiveSources = 16;
constexpr std::uint64_t kRandomWords = 65;  // 4160 patterns: zeros, ones and 4158 random

// Bit i of word w of an exhaustive sweep over `count` signals is pattern
// 64w + i; signal s takes bit s of the pattern number.
std::uint64_t exhaustiveWord(unsigned signal, std::uint64_t word) {
    static constexpr std::uint64_t kLowBits[] = {0xAAAAAAAAAAAAAAAAu, 0xCCCCCCCCCCCCCCCCu,
                                                 0xF0F0F0F0F0F0F0F0u, 0xFF00FF00FF00FF00u,
                                                 0xFFFF0000FFFF0000u, 0xFFFFFFFF00000000u};
    // The first six signals change inside a word: signal 0 alternates with each bit, signal 1 with
    // each pair.
    if (signal < 6) return kLowBits[signal];
    // Higher signals are constant across a word. Signal 7 in word 2 tests bit 1 of 2 and gives all
    // ones, matching patterns 128 to 191.
    return ((word >> (signal - 6)) & 1) != 0 ? ~std::uint64_t{0} : 0;
}

// Patterns that fit `count` signals: 2^count in words of 64, the last word
// masked when fewer.
std::uint64_t wordsFor(unsigned count) {
    // Six signals just fill one word; ten need 16 words for their 1024 patterns.
    return count <= 6 ? 1 : std::uint64_t{1} << (count - 6);
}
std::uint64_t validBits(unsigned count) {
    // Three signals give (1 << 8) - 1 = 0xFF, the eight real patterns. Six or more take the other
    // branch, because the inner shift would yield 64, too far for a 64-bit value.
    return count >= 6 ? ~std::uint64_t{0} : (std::uint64_t{1} << (std::uint64_t{1} << count)) - 1;
}

// `bit` selects one pattern out of the packed words, giving text such as "a=1 b=0". Names beyond
// the first 64 are replaced by dots.
std::string patternText(const std::vector<std::string>& names,
                        const std::vector<std::uint64_t>& values, unsigned bit) {
    constexpr std::size_t kShown = 64;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        text += (i == 0 ? "" : " ") + names[i] + "=" + std::to_string((values[i] >> bit) & 1);
    }
    if (names.size() > kShown) text += " ...";
    return text;
}

// One rewritten gate and the statements that replace it, on local slots:
// the gate's distinct inputs first, then each new signal.
class LocalProof {
  public:
    // Both arguments are kept as references and must outlive the object. The check fills the slot
    // tables, so each gate needs a fresh instance.
    LocalProof(const Statement& gate, const std::vector<const Statement*>& replacement)
        : gate_(gate), replacement_(replacement) {}

    /// An empty text when the replacement is sound, else what is wrong.
    std::string check(EquivalenceReport& report) {
        // An input listed more than once shares one slot: NAND(a, b, a) gives a slot 0, b slot 1
        // and k = 2.
        for (const auto& input : gate_.inputs) {
            if (slots_.emplace(input, slots_.size()).second) inputNames_.push_back(input);
        }
        if (auto problem = compile(); !problem.empty()) return problem;
        const unsigned k = static_cast<unsigned>(inputNames_.size());
        const bool exhaustive = k <= kMaxExhaustiveGateInputs;
        if (!exhaustive) {
            if (auto problem = checkTreeShape(); !problem.empty()) return problem;
        }
        const std::uint64_t words = exhaustive ? wordsFor(k) : kShapeCheckWords;
        const std::uint64_t valid = exhaustive ? validBits(k) : ~std::uint64_t{0};
        // Sized after compile, which has added one slot for each new signal.
        std::vector<std::uint64_t> values(slots_.size());
        // The fixed seed makes a failure repeat with the same pattern.
        SplitMix64 random{0x5EED};
        for (std::uint64_t w = 0; w < words; ++w) {
            for (unsigned i = 0; i < k; ++i)
                values[i] = exhaustive ? exhaustiveWord(i, w) : random.next();
            if (auto problem = compare(values, valid); !problem.empty()) return problem;
        }
        // Counted only after every word has agreed; the counters add up over the gates that share
        // this report.
        ++(exhaustive ? report.gatesProved : report.gatesByShape);
        return {};
    }

  private:
    // Input slots are always lower than the output slot, since compile accepts only names already
    // defined. The steps can therefore run in their stored order.
    struct Step {
        GateType type;
        std::vector<std::size_t> inputs;
        std::size_t output;
    };

    // Translates names into slots and refuses a replacement that reads unknown signals, redefines
    // one or leaves the gate's output undefined. An empty replacement fails on that last point.
    std::string compile() {
        bool outputDefined = false;
        for (const Statement* s : replacement_) {
            if (s->inputs.size() > 2) return "'" + s->name + "' keeps more than two inputs";
            Step step{s->type, {}, slots_.size()};
            for (const auto& input : s->inputs) {
                const auto it = slots_.find(input);
                // The second test refuses a step that reads the gate's own output once it is
                // defined. Until then outputSlot_ matches no slot.
                if (it == slots_.end() || it->second == outputSlot_)
                    return "'" + s->name + "' uses '" + input +
                           "', which is neither an input of the gate nor defined before it";
                step.inputs.push_back(it->second);
            }
            // The step's own name enters the table only after its inputs were looked up, so a step
            // cannot read itself.
            if (!slots_.emplace(s->name, step.output).second)
                return "'" + s->name + "' is defined twice or is one of the gate's inputs";
            if (s->name == gate_.name) {
                outputDefined = true;
                outputSlot_ = step.output;
            }
            steps_.push_back(std::move(step));
        }
        if (!outputDefined) return "nothing defines '" + gate_.name + "'";
        return {};
    }

    // A wide gate's proof without its 2^k combinations: its replacement must be
    // a tree of two-input gates of the gate's associative base (AND, OR or
    // XOR), the gate's own type at the root, every new signal used once, and
    // the gate's inputs as leaves exactly as often as the gate lists them.
    // Such a tree computes the gate's function whatever the grouping.
    std::string checkTreeShape() {
        const auto base = [](GateType type) {
            switch (type) {
                case GateType::nandGate:
                    return GateType::andGate;
                case GateType::norGate:
                    return GateType::orGate;
                case GateType::xnorGate:
                    return GateType::xorGate;
                default:
                    return type;
            }
        };
        const std::string mismatch = "its rewrite is not a tree of two-input " +
                                     std::string(nameOf(base(gate_.type))) +
                                     " gates over its inputs";
        std::vector<std::uint64_t> uses(slots_.size(), 0);
        for (const auto& step : steps_) {
            // NAND over many inputs must be AND gates below a single NAND root; an inverting gate
            // further down would change the function.
            const GateType expected = step.output == outputSlot_ ? gate_.type : base(gate_.type);
            if (step.type != expected || step.inputs.size() != 2) return mismatch;
            for (const auto input : step.inputs) ++uses[input];
        }
        std::vector<std::uint64_t> listed(inputNames_.size(), 0);
        for (const auto& input : gate_.inputs) ++listed[slots_.at(input)];
        // With every inner signal read once and the output never, all steps hang together as one
        // tree under the output. An input the gate lists twice must be read twice, which matters
        // for XOR, where a pair cancels out.
        for (std::size_t slot = 0; slot < uses.size(); ++slot) {
            const std::uint64_t want = slot < listed.size()  ? listed[slot]
                                       : slot == outputSlot_ ? 0
                                                             : 1;
            if (uses[slot] != want) return mismatch;
        }
        return {};
    }

    // Fills the slots behind the inputs step by step, then evaluates the original gate on the same
    // input words. The caller sets the input slots before each call.
    std::string compare(std::vector<std::uint64_t>& values, std::uint64_t valid) {
        // Two operands are enough because compile refuses wider steps.
        std::uint64_t operands[2];
        for (const auto& step : steps_) {
            for (std::size_t i = 0; i < step.inputs.size(); ++i)
                operands[i] = values[step.inputs[i]];
            values[step.output] = evaluateGate(step.type, operands, step.inputs.size());
        }
        std::vector<std::uint64_t> inputs;
        // Goes through the gate's own list, not the distinct slots, so repeated inputs count as
        // often as they are written.
        for (const auto& input : gate_.inputs) inputs.push_back(values[slots_.at(input)]);
        const std::uint64_t expected = evaluateGate(gate_.type, inputs.data(), inputs.size());
        // The mask drops bits that stand for no pattern when there are fewer than six inputs.
        const std::uint64_t differ = (expected ^ values[outputSlot_]) & valid;
        if (differ == 0) return {};
        // Input slots come first, so this prefix lines up with inputNames_. The bit count below
        // needs a nonzero word, which the return above ensures.
        std::vector<std::uint64_t> inputValues(values.begin(), values.begin() + inputNames_.size());
        return "its rewrite computes another function: they differ for " +
               patternText(inputNames_, inputValues,
                           static_cast<unsigned>(__builtin_ctzll(differ)));
    }

    const Statement& gate_;
    const std::vector<const Statement*>& replacement_;
    std::unordered_map<std::string, std::size_t> slots_;
    std::vector<std::string> inputNames_;
    std::vector<Step> steps_;
    // All ones stands for "not defined yet".
    std::size_t outputSlot_ = ~std::size_t{0};
};

}  // namespace

EquivalenceReport proveGatesLocally(const std::vector<Statement>& original,
                                    const std::vector<Statement>& rewritten,
                                    const std::vector<TwoInputRewrite::Replacement>& replacements) {
    EquivalenceReport report;
    // One extra entry because lines count from 1. Pointers go into `rewritten`, which must stay
    // unchanged meanwhile.
    std::vector<const Statement*> byLine(rewritten.size() + 1, nullptr);
    for (const auto& s : rewritten) {
        if (s.line < byLine.size()) byLine[s.line] = &s;
    }
    for (const auto& r : replacements) {
        const Statement& gate = original[r.statement];
        std::vector<const Statement*> replacement;
        for (std::uint64_t line = r.firstLine; line < r.firstLine + r.lineCount; ++line) {
            const Statement* s = line < byLine.size() ? byLine[line] : nullptr;
            if (s != nullptr && s->kind == Statement::Kind::gate) replacement.push_back(s);
        }
        auto problem = LocalProof(gate, replacement).check(report);
        if (!problem.empty()) {
            report.equivalent = false;
            report.line = gate.line;
            report.difference = "gate '" + gate.name + "': " + problem;
            return report;
        }
    }
    return report;
}

EquivalenceReport proveReplacements(const std::vector<Statement>& original,
                                    const TwoInputRewrite& rewrite) {
    EquivalenceReport report;
    std::vector<Statement> statements;
    for (const auto& r : rewrite.replacements) {
        // parseBench appends, so the previous gate's statements must go first.
        statements.clear();
        const Statement& gate = original[r.statement];
        std::vector<const Statement*> replacement;
        if (auto error = parseBench(std::string_view(rewrite.text).substr(r.firstByte, r.byteCount),
                                    statements)) {
            report.equivalent = false;
            // The parser counts lines from the start of the slice, so the original gate's line is
            // reported.
            report.line = gate.line;
            report.difference =
                "gate '" + gate.name + "': its rewrite does not read back: " + error->reason;
            return report;
        }
        // Pointers are taken only after parsing is complete, since a growing vector would move its
        // elements.
        for (const auto& s : statements) {
            if (s.kind == Statement::Kind::gate) replacement.push_back(&s);
        }
        auto problem = LocalProof(gate, replacement).check(report);
        if (!problem.empty()) {
            report.equivalent = false;
            report.line = gate.line;
            report.difference = "gate '" + gate.name + "': " + problem;
            return report;
        }
    }
    return report;
}

namespace {

// Evaluates one circuit for 64 patterns per run and holds the latest value of each signal. It
// relies on the gate order that buildCircuit sets up, so one forward pass is enough.
class Simulation {
  public:
    explicit Simulation(const Circuit& circuit)
        : circuit_(circuit), values_(circuit.names.size()) {}

    // `sourceValues` must have one word per source, in the order of circuit_.sources.
    void run(const std::vector<std::uint64_t>& sourceValues) {
        for (std::size_t i = 0; i < circuit_.sources.size(); ++i)
            values_[circuit_.sources[i]] = sourceValues[i];
        std::uint64_t operands[64];
        std::vector<std::uint64_t> wide;
        for (const auto& gate : circuit_.gates) {
            std::uint64_t* in = operands;
            // Gates of up to 64 inputs use the stack array; wider ones share a vector that is
            // reused within the run.
            if (gate.inputs.size() > 64) {
                wide.resize(gate.inputs.size());
                in = wide.data();
            }
            for (std::size_t i = 0; i < gate.inputs.size(); ++i) in[i] = values_[gate.inputs[i]];
            values_[gate.output] = evaluateGate(gate.type, in, gate.inputs.size());
        }
    }

    std::uint64_t sink(std::size_t index) const { return values_[circuit_.sinks[index]]; }

  private:
    const Circuit& circuit_;
    std::vector<std::uint64_t> values_;
};

// Signal numbers depend on each netlist's own definitions, so two circuits can only be matched by
// name.
std::vector<std::string> namesOf(const Circuit& circuit,
                                 const std::vector<std::uint32_t>& numbers) {
    std::vector<std::string> names;
    for (const auto number : numbers) names.push_back(circuit.names[number]);
    return names;
}

}  // namespace

EquivalenceReport simulateBoth(const Circuit& original, const Circuit& rewritten) {
    EquivalenceReport report;
    const auto sourceNames = namesOf(original, original.sources);
    const auto sinkNames = namesOf(original, original.sinks);
    // Order counts as well as content. Afterwards one index means the same source or sink in both
    // circuits, which lets them share `values` and the loop over sinks.
    if (sourceNames != namesOf(rewritten, rewritten.sources) ||
        sinkNames != namesOf(rewritten, rewritten.sinks)) {
        report.equivalent = false;
        report.difference = "the inputs, outputs or flip-flops are not the same";
        return report;
    }
    const unsigned n = static_cast<unsigned>(sourceNames.size());
    const bool exhaustive = n <= kMaxExhaustiveSources;
    const std::uint64_t words = exhaustive ? wordsFor(n) : kRandomWords;
    const std::uint64_t valid = exhaustive ? validBits(n) : ~std::uint64_t{0};
    Simulation a(original);
    Simulation b(rewritten);
    std::vector<std::uint64_t> values(n);
    SplitMix64 random{0x5EED};
    for (std::uint64_t w = 0; w < words; ++w) {
        // In the random case the first word ends in binary 10 for every source, which fixes its
        // two lowest patterns and leaves 62 random ones.
        for (unsigned i = 0; i < n; ++i) {
            // Pattern 0 is all zeros and pattern 1 all ones.
            values[i] = exhaustive ? exhaustiveWord(i, w)
                        : w == 0   ? (random.next() & ~std::uint64_t{3}) | 2
                                   : random.next();
        }
        a.run(values);
        b.run(values);
        for (std::size_t s = 0; s < sinkNames.size(); ++s) {
            // The lowest differing bit is the pattern shown in the message.
            const std::uint64_t differ = (a.sink(s) ^ b.sink(s)) & valid;
            if (differ == 0) continue;
            report.equivalent = false;
            report.difference =
                std::string(s < original.primaryOutputs ? "output '" : "flip-flop input '") +
                sinkNames[s] + "' differs for " +
                patternText(sourceNames, values, static_cast<unsigned>(__builtin_ctzll(differ)));
            return report;
        }
    }
    // Set only when all patterns agree: 3 sources give 8, 10 give 16 * 64 = 1024, and a random run
    // gives 65 * 64 = 4160.
    report.patterns = exhaustive ? (n >= 6 ? words * 64 : std::uint64_t{1} << n) : words * 64;
    return report;
}
