// The proofs behind --verify must catch a rewrite that is wrong.
#include "bench/equivalence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_netlist.h"
#include "bench/two_input_rewrite.h"

namespace {

struct Loaded {
    std::vector<Statement> statements;
    Circuit circuit;
};

Loaded load(const std::string& text) {
    Loaded loaded;
    EXPECT_FALSE(parseBench(text, loaded.statements));
    EXPECT_FALSE(buildCircuit(loaded.statements, loaded.circuit));
    return loaded;
}

const std::string kOriginal =
    "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(y)\nq = DFF(y)\ny = NAND(a, b, c, q)\n";

TEST(Simulation, AgreesWithAnEquivalentNetlist) {
    const auto original = load(kOriginal);
    const auto rewritten = load(
        "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(y)\nq = DFF(y)\nt = AND(a, b)\n"
        "u = AND(c, q)\ny = NAND(t, u)\n");
    const auto report = simulateBoth(original.circuit, rewritten.circuit);
    EXPECT_TRUE(report.equivalent) << report.difference;
    EXPECT_EQ(report.patterns, 32u);  // four inputs and one flip-flop: every pattern
}

TEST(Simulation, CatchesAPlantedDifference) {
    const auto original = load(kOriginal);
    // One gate altered: OR where AND belongs differs only when exactly one of c, q is 1.
    const auto altered = load(
        "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(y)\nq = DFF(y)\nt = AND(a, b)\n"
        "u = OR(c, q)\ny = NAND(t, u)\n");
    const auto report = simulateBoth(original.circuit, altered.circuit);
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
    const auto report = simulateBoth(original.circuit, altered.circuit);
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
        // Only parsed: a replacement that defines nothing leaves the netlist unsound.
        std::vector<Statement> rewritten;
        ASSERT_FALSE(parseBench("INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nOUTPUT(y)\nq = DFF(y)\n" +
                                    std::string(c.replacement),
                                rewritten));
        const std::uint64_t lines =
            std::count(c.replacement, c.replacement + std::strlen(c.replacement), '\n');
        const auto report =
            proveGatesLocally(original.statements, rewritten, {{6, 7, lines, 0, 0}});
        EXPECT_EQ(report.equivalent, std::string(c.difference).empty()) << c.replacement;
        EXPECT_EQ(report.difference, c.difference);
        EXPECT_EQ(report.gatesProved, report.equivalent ? 1u : 0u);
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
        std::vector<Statement> rewritten;
        ASSERT_FALSE(parseBench(ports + c.replacement, rewritten));
        const auto report = proveGatesLocally(original.statements, rewritten, {{18, 19, 16, 0, 0}});
        EXPECT_EQ(report.equivalent, c.equivalent) << report.difference;
        EXPECT_EQ(report.gatesByShape, c.equivalent ? 1u : 0u);
    }
}

// The proof that runs on every rewrite catches a rewrite gone wrong.
TEST(LocalProof, CatchesAPlantedFaultInTheRewrittenText) {
    const auto original = load(kOriginal);
    TwoInputRewrite rewrite = rewriteToTwoInputs(original.statements, original.circuit);
    ASSERT_TRUE(proveReplacements(original.statements, rewrite).equivalent);
    // The rule's complementary gate planted wrong: NOR turned into OR.
    const auto at = rewrite.text.find("yTEMPC = NOR(");
    ASSERT_NE(at, std::string::npos) << rewrite.text;
    rewrite.text.replace(at + 9, 3, "OR");
    for (auto& r : rewrite.replacements) r.byteCount -= 1;
    const auto report = proveReplacements(original.statements, rewrite);
    EXPECT_FALSE(report.equivalent);
    EXPECT_EQ(report.line, 7u);
    EXPECT_EQ(report.difference.rfind("gate 'y': its rewrite computes another function", 0), 0u)
        << report.difference;
}

}  // namespace
