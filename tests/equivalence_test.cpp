// The proofs behind --verify must catch a rewrite that is wrong.
#include "netlist/equivalence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "netlist/bench_netlist.h"
#include "netlist/two_input_rewrite.h"

namespace {

struct Loaded {
    std::string text;
    Netlist netlist;
    Circuit circuit;
    SignalNames names() const {
        return [this](std::uint32_t signal) { return netlist.nameOf(signal); };
    }
};

std::unique_ptr<Loaded> load(const std::string& text) {
    auto loaded = std::make_unique<Loaded>();
    loaded->text = text;
    EXPECT_FALSE(parseBench(loaded->text, loaded->netlist));
    EXPECT_FALSE(buildCircuit(loaded->netlist, loaded->circuit));
    return loaded;
}

EquivalenceReport simulate(const Loaded& a, const Loaded& b) {
    return simulateBoth(a.circuit, a.names(), b.circuit, b.names());
}

// Proves the gate at statement `index` of `original` against `replacement`.
std::pair<EquivalenceReport, std::string> prove(const Loaded& original, std::size_t index,
                                                const std::string& replacement) {
    EquivalenceReport report;
    const NameClashes clashes = findNameClashes(original.netlist);
    GateProver prover(original.netlist, clashes);
    const std::string problem = prover.prove(index, replacement, report);
    return {report, problem};
}

const std::string kOriginal =
    "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(y)\nq = DFF(y)\ny = NAND(a, b, c, q)\n";

TEST(Simulation, AgreesWithAnEquivalentNetlist) {
    const auto original = load(kOriginal);
    const auto rewritten = load(
        "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(y)\nq = DFF(y)\nt = AND(a, b)\n"
        "u = AND(c, q)\ny = NAND(t, u)\n");
    const auto report = simulate(*original, *rewritten);
    EXPECT_TRUE(report.equivalent) << report.difference;
    EXPECT_EQ(report.patterns, 32u);  // four inputs and one flip-flop: every pattern
}

TEST(Simulation, CatchesAPlantedDifference) {
    const auto original = load(kOriginal);
    // One gate altered: OR where AND belongs differs only when exactly one of c, q is 1.
    const auto altered = load(
        "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(y)\nq = DFF(y)\nt = AND(a, b)\n"
        "u = OR(c, q)\ny = NAND(t, u)\n");
    const auto report = simulate(*original, *altered);
    EXPECT_FALSE(report.equivalent);
    EXPECT_EQ(report.difference, "output 'y' differs for a=1 b=1 c=1 d=0 q=0");
}

TEST(Simulation, CatchesADifferenceAmongManyInputsByRandomPatterns) {
    std::string ports;
    std::string wide = "y = AND(";
    for (int i = 0; i < 20; ++i) {
        ports += "INPUT(i" + std::to_string(i) + ")\n";
        wide += (i == 0 ? "i" : ", i") + std::to_string(i);
    }
    const auto original = load(ports + "OUTPUT(y)\n" + wide + ")\n");
    // Always 0, so it differs only when all twenty inputs are 1: too many
    // inputs for every pattern, and the all-ones pattern finds it.
    const auto altered =
        load(ports + "OUTPUT(y)\nz = " + wide.substr(4) + ")\nw = NOT(z)\ny = AND(z, w)\n");
    const auto report = simulate(*original, *altered);
    EXPECT_FALSE(report.equivalent);
    EXPECT_NE(report.difference.find("i0=1 i1=1"), std::string::npos) << report.difference;
}

TEST(LocalProof, CatchesAWrongReplacement) {
    const auto original = load(kOriginal);
    const struct {
        const char* replacement;
        const char* difference;
    } cases[] = {
        {"t = AND(a, b)\nu = AND(c, q)\ny = NAND(t, u)\n", ""},
        {"t = AND(a, b)\nu = AND(c, q)\ny = NOR(t, u)\n",
         "gate 'y': its rewrite computes another function: they differ for a=1 b=1 c=0 q=0"},
        {"t = AND(a, b, c)\ny = NAND(t, q)\n", "gate 'y': 't' keeps more than two inputs"},
        {"t = AND(a, d)\nu = AND(c, q)\ny = NAND(t, u)\n",
         "gate 'y': 't' uses 'd', which is neither an input of the gate nor defined before it"},
        {"t = AND(a, b)\nu = AND(c, q)\n", "gate 'y': nothing defines 'y'"},
    };
    for (const auto& c : cases) {
        const auto [report, problem] = prove(*original, 6, c.replacement);
        EXPECT_EQ(problem, std::string(c.difference)
                               .substr(std::min<std::size_t>(std::strlen(c.difference),
                                                             std::string("gate 'y': ").size())))
            << c.replacement;
        EXPECT_EQ(report.gatesProved, problem.empty() ? 1u : 0u);
    }
}

// Gates wider than an exhaustive check allows are proved by their tree's shape,
// which must hold every input exactly as often as the gate lists it.
TEST(LocalProof, WideGatesByTheShapeOfTheirTree) {
    std::string ports = "OUTPUT(y)\n";
    std::string inputs;
    for (int i = 0; i < 17; ++i) {
        ports += "INPUT(i" + std::to_string(i) + ")\n";
        inputs += (i == 0 ? "i" : ", i") + std::to_string(i);
    }
    const auto original = load(ports + "y = NAND(" + inputs + ")\n");
    // A chain t1 = AND(i0, i1), t2 = AND(t1, i2), ..., y = NAND(t15, i16).
    const auto chain = [&](int skip, const char* rootType) {
        std::string text;
        std::string last = "i0";
        for (int i = 1; i < 17; ++i) {
            std::string leaf = "i";
            leaf += std::to_string(i == skip ? 0 : i);
            std::string out = i < 16 ? std::to_string(i) : std::string("y");
            if (i < 16) out.insert(out.begin(), 't');
            text.append(out).append(" = ").append(i == 16 ? rootType : "AND").append("(");
            text.append(last).append(", ").append(leaf).append(")\n");
            last = out;
        }
        return text;
    };
    const struct {
        std::string replacement;
        bool equivalent;
    } cases[] = {{chain(0, "NAND"), true}, {chain(9, "NAND"), false}, {chain(0, "AND"), false}};
    for (const auto& c : cases) {
        const auto [report, problem] = prove(*original, 18, c.replacement);
        EXPECT_EQ(problem.empty(), c.equivalent) << problem;
        EXPECT_EQ(report.gatesByShape, c.equivalent ? 1u : 0u);
    }
}

// The proof that runs on every rewrite catches a rewrite gone wrong.
TEST(LocalProof, CatchesAPlantedFaultInTheRewrittenText) {
    const auto original = load(kOriginal);
    TwoInputRewrite rewrite = rewriteToTwoInputs(original->netlist);
    ASSERT_EQ(rewrite.replacements.size(), 1u);
    const auto& r = rewrite.replacements.front();
    std::string replacement = rewrite.text.substr(r.firstByte, r.byteCount);
    EXPECT_EQ(prove(*original, r.statement, replacement).second, "");
    // The rule's complementary gate planted wrong: NOR turned into OR.
    const auto at = replacement.find("yTEMPC = NOR(");
    ASSERT_NE(at, std::string::npos) << replacement;
    replacement.replace(at + 9, 3, "OR");
    EXPECT_EQ(prove(*original, r.statement, replacement)
                  .second.rfind("its rewrite computes another function", 0),
              0u);
    // A new name that is already a signal, and a line that does not read back.
    EXPECT_EQ(prove(*original, r.statement, "a = AND(a, b)\n").second,
              "'a' is defined twice or is one of the gate's inputs");
    EXPECT_EQ(prove(*original, r.statement, "d = AND(a, b)\ny = NAND(d, c, q)\n").second,
              "'d' is already a signal of the netlist");
    EXPECT_EQ(prove(*original, r.statement, "y = NAND(a, b\n").second,
              "its rewrite does not read back: missing ')'");
}

}  // namespace
