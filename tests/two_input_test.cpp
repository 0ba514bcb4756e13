// `velmora --two-input [--verify] FILE` on the shipped benchmark netlists and
// on small fixtures: exact text, warnings, errors and exit statuses.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <filesystem>
#include <string>
#include <vector>

#include "netlist/bench_netlist.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::RunOptions;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Every gate of `netlist` has at most two inputs.
void expectTwoInputsAtMost(const std::string& text) {
    // parseBench returns something that tests true on failure, so ASSERT_FALSE means the text
    // parsed. A failed ASSERT returns only from this helper: the failure is recorded, but the
    // calling test carries on with its next statement.
    Netlist netlist;
    ASSERT_FALSE(parseBench(text, netlist));
    for (const auto& s : netlist.statements) {
        // Only gates are held to the limit. Statements of other kinds are passed over, so their
        // inputCount is never judged.
        if (s.kind == Statement::Kind::gate) {
            EXPECT_LE(s.inputCount, 2u) << netlist.textOf(s.text);
        }
    }
}

class ShippedBenchmark : public testing::TestWithParam<const char*> {};

// Runs the rewrite twice. The first pass reads the shipped file and has to end with status 0, or
// the test stops there, because its output is the input of the second pass.
TEST_P(ShippedBenchmark, RewritesToTwoInputsAndProvesItEquivalent) {
    const fs::path file =
        fs::path(VELMORA_EXAMPLES) / "iscas" / (std::string(GetParam()) + ".bench");
    TempDir dir;
    const auto result = runVelmora(dir.path(), {"--two-input", "--verify", file.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // rfind with start position 0 can match only at index 0, which makes this a prefix test. It
    // therefore also shows that no warning was printed before the proof's line. The text after the
    // prefix is left unchecked, since it differs between netlists.
    EXPECT_EQ(result.err.rfind("velmora: " + file.string() + ": proved equivalent: ", 0), 0u)
        << result.err;
    expectTwoInputsAtMost(result.out);

    // Rewriting the result again changes nothing, read from standard input.
    writeFile(dir.path() / "once.bench", result.out);
    // The operand "-" selects standard input, and the options name the file that supplies it. Here
    // --verify comes after the operand, unlike in the first run, so both orders of arguments are
    // exercised.
    RunOptions options;
    options.standardInput = (dir.path() / "once.bench").string();
    const auto again = runVelmora(dir.path(), {"--two-input", "-", "--verify"}, options);
    EXPECT_EQ(again.status, 0) << again.err;
    // The comparison is byte for byte. Gates that already have one or two inputs must keep their
    // names, order and spelling, and no further TEMP signals may appear.
    EXPECT_EQ(again.out, result.out);
}

// Each value is a file name without its extension: "c17" is read from iscas/c17.bench under
// VELMORA_EXAMPLES.
INSTANTIATE_TEST_SUITE_P(Iscas, ShippedBenchmark, testing::Values("c17", "c432", "s27", "s298"));

// One row of the rewrite table. The name also becomes the last part of the test's name, so it must
// be unique in the table and made of letters, digits or underscores, as GoogleTest demands.
struct RewriteCase {
    const char* name;
    std::string netlist;
    std::string rewritten;  // standard output, exactly
    std::string warnings;   // standard error before the proof's line
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

class Rewrite : public testing::TestWithParam<RewriteCase> {};

// The file is passed by its bare name, relative to the temporary directory. That keeps the
// directory's changing path out of the messages, so the expected warnings can be written out in
// full.
TEST_P(Rewrite, WritesExactStatements) {
    TempDir dir;
    writeFile(dir.path() / "n.bench", GetParam().netlist);
    const auto result = runVelmora(dir.path(), {"--two-input", "--verify", "n.bench"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().rewritten);
    // Everything before the proof's line must equal the expected warnings. If that line is absent,
    // find gives npos and substr returns the whole of standard error, so the call stays valid; the
    // check for npos below then reports the absence by itself.
    EXPECT_EQ(result.err.substr(0, result.err.find("velmora: n.bench: proved equivalent")),
              GetParam().warnings);
    EXPECT_NE(result.err.find("velmora: n.bench: proved equivalent"), std::string::npos);
    expectTwoInputsAtMost(result.out);
}

const std::string kPorts = "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\nINPUT(e)\nOUTPUT(y)\n";

// Upper-case NAND and NOR of three or four inputs follow a fixed rule. For NAND(a, b, c), TEMPA is
// NAND(a, b), TEMPB inverts it to a AND b, and the last gate is NAND(TEMPB, c). Other wide gates
// become a balanced tree whose first half takes the odd input: five inputs split into a, b, c and
// d, e. Inner nodes use the plain function, and only the root, which keeps the gate's own name,
// inverts. If one new name is taken, all of that gate's new names get the suffix, as with yTEMPA_1
// and yTEMPB_1.
INSTANTIATE_TEST_SUITE_P(
    Table, Rewrite,
    testing::Values(
        RewriteCase{"ThreeInputNandByTheRule",
                    "INPUT(G1)\nINPUT(G3)\nINPUT(G5)\nOUTPUT(G10)\nG10 = NAND(G1, G3, G5)\n",
                    "INPUT(G1)\nINPUT(G3)\nINPUT(G5)\nOUTPUT(G10)\n"
                    "G10TEMPA = NAND(G1, G3)\nG10TEMPB = NOT(G10TEMPA)\nG10 = NAND(G10TEMPB, G5)\n",
                    ""},
        RewriteCase{"FourInputNorByTheRule", kPorts + "y = NOR(a, b, c, d)\n",
                    kPorts +
                        "yTEMPA = NOR(a, b)\nyTEMPB = NOR(c, d)\nyTEMPC = NAND(yTEMPA, yTEMPB)\n"
                        "y = NOT(yTEMPC)\n",
                    ""},
        RewriteCase{"RuleGetsTheInputsAsParsed", kPorts + "y = NAND(a,b,  c )\n",
                    kPorts + "yTEMPA = NAND(a, b)\nyTEMPB = NOT(yTEMPA)\ny = NAND(yTEMPB, c)\n",
                    ""},
        // A tab and a space before an input once lost it in the rule.
        RewriteCase{"TabBeforeAnInputOfTheRule", kPorts + "y = NAND(a, b,\t c, d)\n",
                    kPorts +
                        "yTEMPA = NAND(a, b)\nyTEMPB = NAND(c, d)\nyTEMPC = NOR(yTEMPA, yTEMPB)\n"
                        "y = NOT(yTEMPC)\n",
                    ""},
        RewriteCase{"TabBeforeAnInputOfTheNorRule", kPorts + "y = NOR(a,\t b, \tc,d )\n",
                    kPorts +
                        "yTEMPA = NOR(a, b)\nyTEMPB = NOR(c, d)\nyTEMPC = NAND(yTEMPA, yTEMPB)\n"
                        "y = NOT(yTEMPC)\n",
                    ""},
        RewriteCase{"LowerCaseNandGetsABalancedTree", kPorts + "y = nand(a, b, c)\n",
                    kPorts + "yTEMPA = AND(a, b)\ny = NAND(yTEMPA, c)\n", ""},
        RewriteCase{"WideNandGetsABalancedTree", kPorts + "y = NAND(a, b, c, d, e)\n",
                    kPorts + "yTEMPA = AND(a, b)\nyTEMPB = AND(yTEMPA, c)\nyTEMPC = AND(d, e)\n"
                             "y = NAND(yTEMPB, yTEMPC)\n",
                    ""},
        RewriteCase{"XnorIsTheComplementOfParity", kPorts + "y = XNOR(a, b, c, d)\n",
                    kPorts + "yTEMPA = XOR(a, b)\nyTEMPB = XOR(c, d)\ny = XNOR(yTEMPA, yTEMPB)\n",
                    ""},
        RewriteCase{"OrAndXorOfThree",
                    kPorts + "p = OR(a, b, c)\nq = XOR(c, d, e)\ny = AND(p, q)\n",
                    kPorts + "pTEMPA = OR(a, b)\np = OR(pTEMPA, c)\nqTEMPA = XOR(c, d)\n"
                             "q = XOR(qTEMPA, e)\ny = AND(p, q)\n",
                    ""},
        RewriteCase{"RepeatedInput", kPorts + "y = AND(a, a, b)\n",
                    kPorts + "yTEMPA = AND(a, a)\ny = AND(yTEMPA, b)\n", ""},
        RewriteCase{
            "NameTakenGetsASuffixAndAWarning", kPorts + "yTEMPB = NOT(a)\ny = NAND(yTEMPB, b, c)\n",
            kPorts + "yTEMPB = NOT(a)\nyTEMPA_1 = NAND(yTEMPB, b)\nyTEMPB_1 = NOT(yTEMPA_1)\n"
                     "y = NAND(yTEMPB_1, c)\n",
            "velmora: n.bench:8: warning: 'yTEMPB' is already a signal: this gate's new "
            "signals are named yTEMPA_1, yTEMPB_1\n"},
        RewriteCase{"NameTakenInABalancedTree", kPorts + "yTEMPA = NOT(a)\ny = AND(yTEMPA, b, c)\n",
                    kPorts + "yTEMPA = NOT(a)\nyTEMPA_1 = AND(yTEMPA, b)\ny = AND(yTEMPA_1, c)\n",
                    "velmora: n.bench:8: warning: 'yTEMPA' is already a signal: this gate's new "
                    "signals are named yTEMPA_1\n"},
        RewriteCase{"OtherLinesUnchangedAndCrLfBecomesLf",
                    "# header\r\nINPUT(a)\r\n  INPUT( b )\r\nOUTPUT(y)\r\nOUTPUT(y)\r\n\r\n"
                    "q = DFF(y)\r\nn = not(q)\r\nz = BUFF(n)\r\ny = AND(a, b, z) # three\r\n",
                    "# header\nINPUT(a)\n  INPUT( b )\nOUTPUT(y)\nOUTPUT(y)\n\nq = DFF(y)\n"
                    "n = not(q)\nz = BUFF(n)\n# three\nyTEMPA = AND(a, b)\ny = AND(yTEMPA, z)\n",
                    ""},
        RewriteCase{"UsedBeforeDefinedAndLastLineWithoutLineFeed",
                    "OUTPUT(y)\ny = NOR(p, a, b)\np = NOT(a)\nINPUT(a)\nINPUT(b)",
                    "OUTPUT(y)\nyTEMPA = NOR(p, a)\nyTEMPB = NOT(yTEMPA)\ny = NOR(yTEMPB, b)\n"
                    "p = NOT(a)\nINPUT(a)\nINPUT(b)\n",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One faulty netlist and the complete standard error it must produce, including the final line
// feed.
struct ErrorCase {
    const char* name;
    std::string netlist;
    std::string err;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class NetlistError : public testing::TestWithParam<ErrorCase> {};

// Standard output must be empty even where the fault follows valid lines, so a netlist has to be
// checked to its end before any of the rewrite is written.
TEST_P(NetlistError, NamesTheLineAndWritesNothing) {
    TempDir dir;
    writeFile(dir.path() / "n.bench", GetParam().netlist);
    const auto result = runVelmora(dir.path(), {"--two-input", "n.bench"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetlistError,
    testing::Values(
        ErrorCase{"NotAStatement", "INPUT(a)\nhello world\n",
                  "velmora: n.bench:2: not a statement: expected INPUT(name), OUTPUT(name) or "
                  "name = TYPE(inputs)\n"},
        ErrorCase{"MissingOpeningParenthesis", "INPUT(a)\ny = AND a, a\n",
                  "velmora: n.bench:2: missing '('\n"},
        ErrorCase{"MissingClosingParenthesis", "INPUT(a)\ny = AND(a, a\n",
                  "velmora: n.bench:2: missing ')'\n"},
        ErrorCase{"TextAfterTheList", "INPUT(a)\ny = AND(a, a) b\n",
                  "velmora: n.bench:2: unexpected text after ')'\n"},
        ErrorCase{"EmptyInputList", "INPUT(a)\ny = AND( )\n",
                  "velmora: n.bench:2: empty input list\n"},
        ErrorCase{"EmptyInputName", "INPUT(a)\ny = AND(a,,a)\n",
                  "velmora: n.bench:2: missing signal name\n"},
        ErrorCase{"UnknownGateType", "INPUT(a)\ny = MUX(a, a)\n",
                  "velmora: n.bench:2: unknown gate type 'MUX'\n"},
        ErrorCase{"NotWithTwoInputs", "INPUT(a)\ny = NOT(a, a)\n",
                  "velmora: n.bench:2: NOT takes exactly one input\n"},
        ErrorCase{"DefinedTwice", "INPUT(a)\ny = NOT(a)\n\ny = BUF(a)\n",
                  "velmora: n.bench:4: signal 'y' defined twice (first at line 2)\n"},
        ErrorCase{"InputDefinedAgainByAGate", "INPUT(a)\na = NOT(a)\n",
                  "velmora: n.bench:2: signal 'a' defined twice (first at line 1)\n"},
        ErrorCase{"UndefinedSignal", "INPUT(a)\nOUTPUT(y)\ny = AND(a, b)\n",
                  "velmora: n.bench:3: undefined signal 'b'\n"},
        ErrorCase{"UndefinedOutput", "INPUT(a)\nOUTPUT(z)\n",
                  "velmora: n.bench:2: undefined signal 'z'\n"},
        ErrorCase{"CombinationalLoop",
                  "INPUT(a)\nOUTPUT(y)\ny = NOT(p)\np = AND(a, q, a)\nq = OR(p, a)\n",
                  "velmora: n.bench:4: combinational loop through 'p'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files with CR-only line ends or a byte-order mark rewrite as their LF twins.
TEST(TwoInputCommand, CrOnlyAndByteOrderMarkFilesRewriteLikeTheirLfTwins) {
    // The NAND has three inputs so that the gate really is rewritten in each variant, rather than
    // merely copied.
    const std::string lf = "# c\nINPUT(a)\nINPUT(b)\nINPUT(c)\nOUTPUT(y)\ny = NAND(a, b, c)\n";
    TempDir dir;
    writeFile(dir.path() / "lf.bench", lf);
    const auto expected = runVelmora(dir.path(), {"--two-input", "--verify", "lf.bench"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    std::string cr = lf;
    // Replacing one byte by one byte leaves no line feed in the text, so a reader that splits only
    // at line feeds would see a single comment line.
    for (char& c : cr) c = c == '\n' ? '\r' : c;
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"cr.bench", cr},
                                                          {"bom.bench", "\xEF\xBB\xBF" + lf},
                                                          {"crbom.bench", "\xEF\xBB\xBF" + cr}}) {
        // The output must equal that of the LF file, so neither the mark nor the carriage returns
        // may reach it.
        writeFile(dir.path() / name, text);
        const auto result = runVelmora(dir.path(), {"--two-input", "--verify", name});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.out, expected.out) << name;
    }
    // A wide gate is proved by its tree's shape.
    std::string wide = "OUTPUT(y)\ny = XOR(";
    // The conditional picks the separator before the number is appended, giving "i0, i1, ..., i39"
    // with no leading comma.
    for (int i = 0; i < 40; ++i) wide += (i == 0 ? "i" : ", i") + std::to_string(i);
    wide += ")\n";
    // The inputs are declared after the gate that reads them, which the format allows.
    for (int i = 0; i < 40; ++i) wide += "INPUT(i" + std::to_string(i) + ")\n";
    writeFile(dir.path() / "wide.bench", wide);
    const auto result = runVelmora(dir.path(), {"--two-input", "--verify", "wide.bench"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Forty inputs have 2^40 combinations, about 1.1 million million. The message must count this
    // gate among those proved by shape, and the singular "1 wider gate" fits a file with just one.
    EXPECT_NE(result.err.find("1 wider gate by the shape of its tree"), std::string::npos)
        << result.err;
}

// The gate type contains a real escape byte followed by "[2J", which clears the screen on many
// terminals. The doubled backslash in the expected text stands for four printable characters,
// \x1b, in place of that one byte.
TEST(TwoInputCommand, MessagesShowControlCharactersEscaped) {
    TempDir dir;
    writeFile(dir.path() / "n.bench", "INPUT(a)\nOUTPUT(y)\ny = FOO\x1b[2J(a)\n");
    const auto result = runVelmora(dir.path(), {"--two-input", "n.bench"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: n.bench:3: unknown gate type 'FOO\\x1b[2J'\n");
}

// Here y reads q and q is the flip-flop of y. The same cycle through an ordinary gate is refused
// with status 2 in the error table; the flip-flop breaks the combinational path, so the netlist is
// accepted, rewritten and proved.
TEST(TwoInputCommand, LoopThroughAFlipFlopIsNoLoop) {
    TempDir dir;
    writeFile(dir.path() / "n.bench", "INPUT(a)\nOUTPUT(y)\nq = DFF(y)\ny = AND(a, q, a)\n");
    const auto result = runVelmora(dir.path(), {"--two-input", "--verify", "n.bench"});
    EXPECT_EQ(result.status, 0) << result.err;
}

// Wrong arguments end with status 1, while a file that cannot be read ends with status 2 and the
// system's own error text after its name.
TEST(TwoInputCommand, UsageAndUnreadableFiles) {
    TempDir dir;
    auto result = runVelmora(dir.path(), {"--two-input"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err,
        "velmora: --two-input needs a FILE (\"-\" for standard input)\nTry 'velmora --help'.\n");
    result = runVelmora(dir.path(), {"--two-input", "a", "b"});
    EXPECT_EQ(result.status, 1);
    result = runVelmora(dir.path(), {"--two-input", "nope.bench"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmora: nope.bench: No such file or directory\n");
    // The operand is the temporary directory itself: it exists, so the failure differs from that
    // of a missing file.
    result = runVelmora(dir.path(), {"--two-input", "."});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: .: Is a directory\n");
}

}  // namespace

namespace {

// A text beyond the parser's 32-bit offsets is refused before a byte of it is
// read: the memory behind it is mapped, never touched.
TEST(NetlistLimits, TextsBeyondThirtyTwoBitOffsetsAreRefusedUnread) {
    // The size is 4294967296, two more than the largest accepted length. The shift is done in
    // std::size_t because shifting a 32-bit int by 32 is undefined, and the value needs a 64-bit
    // std::size_t.
    const std::size_t size = std::size_t{1} << 32;
    // MAP_NORESERVE asks for address space without reserving swap for it, and an anonymous page
    // takes up memory only once it is touched. The 4 GiB therefore cost next to nothing as long as
    // the parser refuses by length alone.
    void* const memory =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure by MAP_FAILED, not by a null pointer. A machine that cannot provide the
    // range skips the test instead of failing it.
    if (memory == MAP_FAILED) GTEST_SKIP() << "no room to map";
    Netlist netlist;
    // The mapping is released before the assertions, because a failed ASSERT would leave the test
    // at once. The error is read after that, so its reason must not point into the text.
    const auto error =
        parseBench(std::string_view(static_cast<const char*>(memory), size), netlist);
    ::munmap(memory, size);
    ASSERT_TRUE(error);
    // Lines are counted from 1 in other errors, so 0 marks a fault of the text as a whole.
    EXPECT_EQ(error->line, 0u);
    EXPECT_EQ(error->reason, "netlist too large (over 4294967294 bytes)");
}

}  // namespace
