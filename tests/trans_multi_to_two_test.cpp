/*
 * Checks the statements transMultiToTwo prints when it splits a gate with three or four inputs
 * into gates of one or two. One table compares the printed bytes exactly, odd input lists
 * included. A second suite takes the printed text, runs it statement by statement in a small
 * evaluator, and compares the result with the undivided gate for every input combination. Both
 * suites get the text from one helper that points descriptor 1 at a temporary file during the
 * call, so nothing else may write to standard output meanwhile.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/get_word.h"
#include "netlist/trans_multi_to_two.h"

namespace {

// What transMultiToTwo writes to standard output, captured at the descriptor.
std::string writtenBy(std::int32_t count, const std::string& output, const std::string& type,
                      const std::string& inputs) {
    // Text already buffered must leave before the redirection, or it would end up in the capture.
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    // Keeps the real standard output reachable, because dup2 closes what descriptor 1 referred to.
    const int saved = ::dup(1);
    ::dup2(::fileno(capture), 1);
    transMultiToTwo(count, output, type, inputs);
    // Flushing must come before descriptor 1 is restored; otherwise the buffered statements would
    // go to the real output and the capture would lack them.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string text;
    // Descriptor 1 shared its file offset with the capture, which therefore stands at the end of
    // the text.
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

struct ExampleCase {
    const char* name;
    std::int32_t count;
    // The input list ends with the gate's closing parenthesis but has no opening one.
    std::string output, type, inputs;
    std::string written;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExampleCase& c, std::ostream* os) {
    *os << c.name;
}

class TransMultiToTwoExamples : public testing::TestWithParam<ExampleCase> {};

TEST_P(TransMultiToTwoExamples, WritesExactStatements) {
    const auto& c = GetParam();
    EXPECT_EQ(writtenBy(c.count, c.output, c.type, c.inputs), c.written);
}

// With four inputs the pairs are joined by the complementary type and then inverted: for NAND,
// NOR(NAND(p,q), NAND(r,s)) is true only when all four are true, and the final NOT turns that into
// the four-input NAND. With three, the first pair is inverted back before it meets the third
// input. Counts above four print one newline per count, while counts below three, or lists with
// too few words, print nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TransMultiToTwoExamples,
    testing::Values(
        ExampleCase{"TwoInputs", 2, "G10", "NAND", "G1, G2)", "G10 = NAND(G1, G2)\n"},
        ExampleCase{
            "ThreeInputs", 3, "G10", "NAND", "G1, G2, G3)",
            "G10TEMPA = NAND(G1, G2)\nG10TEMPB = NOT(G10TEMPA)\nG10 = NAND(G10TEMPB, G3)\n"},
        ExampleCase{"FourInputsNor", 4, "G10", "NOR", "G1, G2, G3, G4)",
                    "G10TEMPA = NOR(G1, G2)\nG10TEMPB = NOR(G3, G4)\n"
                    "G10TEMPC = NAND(G10TEMPA, G10TEMPB)\nG10 = NOT(G10TEMPC)\n"},
        ExampleCase{"FourInputsNoSpaces", 4, "X", "NAND", "p,q,r,s)",
                    "XTEMPA = NAND(p,q)\nXTEMPB = NAND(r,s)\nXTEMPC = NOR(XTEMPA, XTEMPB)\nX = "
                    "NOT(XTEMPC)\n"},
        ExampleCase{"ComplementOfAnyOtherTypeIsNor", 4, "Y", "nor", "a,b,c,d)",
                    "YTEMPA = nor(a,b)\nYTEMPB = nor(c,d)\nYTEMPC = NOR(YTEMPA, YTEMPB)\nY = "
                    "NOT(YTEMPC)\n"},
        ExampleCase{"ThirdOfFourKeepsOnlyItsFirstWord", 4, "Y", "NOR", "a,b, c\tx y ,d)",
                    "YTEMPA = NOR(a,b)\nYTEMPB = NOR(c\tx,d)\nYTEMPC = NAND(YTEMPA, YTEMPB)\nY = "
                    "NOT(YTEMPC)\n"},
        ExampleCase{"ExtraInputsDropTheParenthesis", 3, "Y", "NAND", "a, b, c, d)",
                    "YTEMPA = NAND(a, b)\nYTEMPB = NOT(YTEMPA)\nY = NAND(YTEMPB, c\n"},
        ExampleCase{"OneInput", 1, "any", "any", "any", ""},
        ExampleCase{"ZeroInputs", 0, "any", "any", "any", ""},
        ExampleCase{"FiveInputs", 5, "any", "any", "any", "\n\n\n\n\n"},
        ExampleCase{"ManyInputs", 10000, "any", "any", "any", std::string(10000, '\n')},
        ExampleCase{"NegativeCount", -3, "Y", "NAND", "a, b, c)", ""},
        ExampleCase{"ThreeWithTwoInputs", 3, "Y", "NAND", "a, b)", ""},
        ExampleCase{"FourWithThreeInputs", 4, "Y", "NAND", "a, b, c)", ""},
        ExampleCase{"FourWithBlankThirdInput", 4, "Y", "NAND", "a, b,   , d)", ""},
        ExampleCase{"ThreeWithEmptyList", 3, "Y", "NAND", "", ""},
        ExampleCase{"FourWithOnlyCommas", 4, "Y", "NOR", ",,,,", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Evaluates written statements "name = TYPE(x, y)" and "name = NOT(x)" in order.
class Netlist {
  public:
    explicit Netlist(std::map<std::string, bool> inputs) : values_(std::move(inputs)) {}

    // Order matters: a statement may use only the inputs and the targets of earlier statements.
    void run(const std::string& statements) {
        for (const auto& line : get_word(statements, '\n')) execute(line);
    }
    bool value(const std::string& name) const { return values_.at(name); }

  private:
    // Relies on get_word returning no empty words, so " b " gives "b"; a blank name or two words
    // in one throws.
    static std::string trimmed(const std::string& text) {
        const auto words = get_word(text, ' ');
        if (words.size() != 1) throw std::runtime_error("bad signal name '" + text + "'");
        return words[0];
    }

    void execute(const std::string& line) {
        const auto equals = line.find(" = ");
        const auto open = line.find('(');
        // An empty line has no " = ", so the test stops before back() is called on it.
        if (equals == std::string::npos || open == std::string::npos || line.back() != ')') {
            throw std::runtime_error("bad statement '" + line + "'");
        }
        const std::string target = line.substr(0, equals);
        // For "y = NAND(a, b)", equals is 1 and open is 8, so the type is the 4 characters from
        // index 4, and the arguments are the 4 characters from index 9.
        const std::string type = line.substr(equals + 3, open - equals - 3);
        std::vector<bool> arguments;
        for (const auto& name : get_word(line.substr(open + 1, line.size() - open - 2), ',')) {
            // at() throws for a signal without a value yet, which makes a misordered statement
            // fail the test.
            arguments.push_back(values_.at(trimmed(name)));
        }
        if (type == "NOT" && arguments.size() == 1) {
            values_[target] = !arguments[0];
        } else if (arguments.size() == 2 && (type == "NAND" || type == "NOR")) {
            // For NOR this holds the disjunction, despite its name; the negation below serves both
            // types.
            const bool conjunction =
                type == "NAND" ? arguments[0] && arguments[1] : arguments[0] || arguments[1];
            values_[target] = !conjunction;
        } else {
            throw std::runtime_error("bad gate '" + line + "'");
        }
    }

    // Holds the given inputs and each computed signal under one namespace.
    std::map<std::string, bool> values_;
};

struct GateCase {
    const char* name;
    std::string type;
    std::vector<std::string> inputLists;  // several spacings of the same inputs
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}

class TransMultiToTwoEquivalence : public testing::TestWithParam<GateCase> {};

TEST_P(TransMultiToTwoEquivalence, ComputesTheGateOnEveryInputCombination) {
    const auto& gate = GetParam();
    const std::vector<std::string> names = {"a", "b", "c", "d"};
    for (const auto& list : gate.inputLists) {
        // Splitting at commas leaves the parenthesis on the last word, so the count is still
        // right.
        const int count = static_cast<int>(get_word(list, ',').size());
        const std::string statements = writtenBy(count, "y", gate.type, list);
        for (int row = 0; row < (1 << count); ++row) {
            std::map<std::string, bool> inputs;
            bool all = true;
            bool any = false;
            for (int i = 0; i < count; ++i) {
                // Bit i of the row drives input i: row 5 of 8 is binary 101, giving a and c true,
                // b false.
                const bool bit = (row >> i) & 1;
                inputs[names[i]] = bit;
                all = all && bit;
                any = any || bit;
            }
            // A fresh netlist for each row keeps values of the previous row from hiding a missing
            // statement.
            Netlist netlist(inputs);
            ASSERT_NO_THROW(netlist.run(statements)) << statements;
            const bool expected = gate.type == "NAND" ? !all : !any;
            EXPECT_EQ(netlist.value("y"), expected) << list << " row " << row << "\n" << statements;
        }
    }
}

// The lists must use the names a to d in order, since the test assigns its values by those names.
INSTANTIATE_TEST_SUITE_P(Gates, TransMultiToTwoEquivalence,
                         testing::Values(GateCase{"Nand",
                                                  "NAND",
                                                  {"a, b, c)", "a,b,c)", "a,  b ,c )",
                                                   "a, b, c, d)", "a,b,c,d)", "a , b,   c,d )"}},
                                         GateCase{"Nor",
                                                  "NOR",
                                                  {"a, b, c)", "a,b,c)", "a,  b ,c )",
                                                   "a, b, c, d)", "a,b,c,d)", "a , b,   c,d )"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
