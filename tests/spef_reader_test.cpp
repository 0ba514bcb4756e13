// The SPEF reader on hand-made files whose figures are worked out by hand:
// units, the name map, triplets, coupling, a mesh with a loop, escapes, an
// unreachable sink, reduced nets; and its errors, each at its line.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "parasitics/ratio_statistics.h"
#include "spef/spef_reader.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::writeFile;

namespace {

const std::string kHeader =
    "*SPEF \"IEEE 1481-1998\"\n*DESIGN \"t\"\n*DIVIDER /\n*DELIMITER :\n*BUS_DELIMITER [ ]\n"
    "*T_UNIT 1 PS\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n*L_UNIT 1 HENRY\n\n";

// What the reader had to say, kept after the reader, its descriptor and the temporary folder are
// gone. On a failure, nets still holds the nets delivered before it.
struct ReadResult {
    std::vector<SpefNetFigures> nets;
    std::optional<Failure> failure;
    std::uint64_t reduced = 0;
    std::uint64_t wrongTotals = 0;
};

// Writes the text to a temporary file and drains the reader through next(). The bytes reach the
// reader by the descriptor, since the name it is given is not the temporary path. sinkLoad is in
// fF and counts at the sinks, in the delays but not in a net's capacitance.
ReadResult readSpef(const std::string& text, double sinkLoad = 0) {
    TempDir dir;
    writeFile(dir.path() / "t.spef", text);
    const int fd = ::open((dir.path() / "t.spef").c_str(), O_RDONLY);
    SpefReader reader(fd, "t.spef", sinkLoad);
    ReadResult result;
    // One object is passed to each call of next() and copied into the result, so figures left over
    // from the net before would show up in the tests that read two nets.
    SpefNetFigures net;
    while (reader.next(net)) result.nets.push_back(net);
    // next() ends the loop alike at the end of the file and at an error; failure() tells the two
    // apart, so it is asked once the loop is over.
    result.failure = reader.failure();
    result.reduced = reader.reducedNets();
    result.wrongTotals = reader.wrongTotals();
    ::close(fd);
    return result;
}

TEST(SpefReader, UnitsNameMapAndTriplets) {
    // 0.002 pF and 0.001 pF are 3 fF; 1 kohm (the triplet's middle) at 1 fF
    // below it is 1 ps.
    const auto result = readSpef(
        "*SPEF \"IEEE 1481-1999\"\n*DESIGN \"t\"\n*DELIMITER :\n*C_UNIT 1 PF\n*R_UNIT 1 KOHM\n"
        "*NAME_MAP\n*1 n1\n*2 u1\n*3 u\\[3\\]\n\n*D_NET *1 0.003\n*CONN\n*I *2:Y O *D BUF\n"
        "*I *3:A I\n*CAP\n1 *2:Y 0.001:0.002:0.003\n2 *3:A 0.001 // a comment\n*RES\n"
        "1 *2:Y *3:A 0.5:1:1.5\n*END\n");
    // The streamed reason is evaluated only when the assertion fails, which is just when failure
    // holds a value to dereference.
    ASSERT_FALSE(result.failure) << result.failure->reason;
    ASSERT_EQ(result.nets.size(), 1u);
    const SpefNetFigures& net = result.nets[0];
    EXPECT_EQ(net.name, "n1");
    EXPECT_EQ(net.pins, 2u);
    // 0.002 + 0.001 pF, in fF. The triplet's first or last value would give 2 or 4 instead.
    EXPECT_DOUBLE_EQ(net.capacitance, 3);
    EXPECT_DOUBLE_EQ(net.resistance, 1000);
    // Only the part before the delimiter is looked up in the name map: *2:Y becomes u1 with :Y
    // kept.
    EXPECT_EQ(net.driver, "u1:Y");
    ASSERT_EQ(net.sinks.size(), 1u);
    EXPECT_EQ(net.sinks[0].first, "u\\[3\\]:A");  // an escaped bracket stays a name's
    // The 2 fF at the driver lie above the resistor and add no delay: 1000 ohm x 1 fF is 1 ps.
    EXPECT_DOUBLE_EQ(net.sinks[0].second, 1);
}

TEST(SpefReader, CouplingCountsInFullOnEachNet) {
    // The 2 fF coupling is written in both nets, each time with the net's own node first. Halving
    // it between them would give totals of 3 and 2 fF instead of 4 and 3.
    const auto result = readSpef(kHeader +
                                 "*D_NET a 0\n*CONN\n*I x:Y O\n*I y:A I\n*CAP\n1 x:Y 1\n2 y:A 1\n"
                                 "3 y:A b:1 2\n*RES\n1 x:Y y:A 10\n*END\n\n"
                                 "*D_NET b 0\n*CONN\n*I p:Y O\n*I q:A I\n*CAP\n1 b:1 y:A 2\n"
                                 "2 q:A 1\n*RES\n1 p:Y b:1 5\n2 b:1 q:A 5\n*END\n");
    ASSERT_FALSE(result.failure) << result.failure->reason;
    ASSERT_EQ(result.nets.size(), 2u);
    // a: 1 + 1 + 2 fF; y:A carries 1 + 2: 10 ohm x 3 fF.
    EXPECT_DOUBLE_EQ(result.nets[0].capacitance, 4);
    EXPECT_DOUBLE_EQ(result.nets[0].sinks[0].second, 0.030);
    // b: the coupling sits on b:1, its own node: 5 x (2 + 1) + 5 x 1.
    EXPECT_DOUBLE_EQ(result.nets[1].capacitance, 3);
    EXPECT_DOUBLE_EQ(result.nets[1].resistance, 10);
    EXPECT_DOUBLE_EQ(result.nets[1].sinks[0].second, 0.020);
}

// Node m:1 is 1 ohm from the driver and is settled before m:2 at 2 ohm, so it claims s:A first.
// Had the path through m:2 won the tie, the delay would be 2 x 2.5 + 1 x 1.5 = 6.5 ohm fF, not
// 5.5, so the figure shows which one was taken.
TEST(SpefReader, MeshTakesTheLeastResistancePathsFirstSeenOnTies) {
    // s:A is 3 ohm away through m:1 and through m:2: the path through m:1,
    // settled first, holds; m:2 hangs from the driver. 1 x (1 + 1 + 0.5) +
    // 2 x (1 + 0.5) with 0.5 fF of sink load.
    const auto result = readSpef(kHeader +
                                     "*D_NET m 0\n*CONN\n*I d:Y O\n*I s:A I\n*CAP\n1 m:1 1\n"
                                     "2 m:2 1\n3 s:A 1\n*RES\n1 d:Y m:1 1\n2 d:Y m:2 2\n"
                                     "3 m:1 s:A 2\n4 m:2 s:A 1\n5 m:1 m:2 5\n*END\n",
                                 0.5);
    ASSERT_FALSE(result.failure) << result.failure->reason;
    const SpefNetFigures& net = result.nets.at(0);
    EXPECT_DOUBLE_EQ(net.capacitance, 3);  // the sink load is not the net's
    // All five resistors, 1 + 2 + 2 + 1 + 5, also those that no chosen path uses.
    EXPECT_DOUBLE_EQ(net.resistance, 11);
    EXPECT_DOUBLE_EQ(net.sinks.at(0).second, (1 * 2.5 + 2 * 1.5) * 1e-3);
}

TEST(SpefReader, UnreachedSinksUndrivenNetsReducedNetsAndPorts) {
    const auto result =
        readSpef(kHeader +
                 "*PORTS\nin I\nout O\n*POWER_NETS\nVDD\n"
                 "*D_NET n 0\n*CONN\n*P in I\n*I u:A I\n*I z:A I\n*P out O\n*CAP\n1 u:A 1\n*RES\n"
                 "1 in u:A 4\n2 u:A out 1\n*INDUC\n1 in u:A 1\n*END\n"
                 "*R_NET r 1\n*DRIVER u:Y\n*END\n"
                 "*D_NET f 0\n*CONN\n*I a:A I\n*I b:A I\n*RES\n1 a:A b:A 1\n*END\n");
    ASSERT_FALSE(result.failure) << result.failure->reason;
    // The *R_NET is counted but yields no entry in nets, so nets[1] below is f.
    EXPECT_EQ(result.reduced, 1u);
    ASSERT_EQ(result.nets.size(), 2u);
    const SpefNetFigures& n = result.nets[0];
    EXPECT_EQ(n.driver, "in");  // an input port drives
    // Sinks keep their *CONN order; z:A stands between u:A and out there, but no resistor touches
    // it, so it goes to unreached instead.
    ASSERT_EQ(n.sinks.size(), 2u);
    EXPECT_EQ(n.sinks[0].first, "u:A");
    // 4 ohm times the 1 fF on u:A; the *INDUC section changes nothing.
    EXPECT_DOUBLE_EQ(n.sinks[0].second, 4e-3);
    EXPECT_EQ(n.sinks[1].first, "out");
    EXPECT_EQ(n.unreached, std::vector<std::string>{"z:A"});
    // Two input pins and no driver: the name is empty and both pins count as unreached, although a
    // resistor joins them.
    EXPECT_EQ(result.nets[1].driver, "");
    EXPECT_EQ(result.nets[1].unreached, (std::vector<std::string>{"a:A", "b:A"}));
}

TEST(SpefReader, MalformedInputIsAnErrorAtItsLine) {
    struct Case {
        std::string body;
        std::uint64_t line;
        std::string reason;
    };
    // The header is 10 lines; the net starts at line 11.
    for (const Case& c : std::vector<Case>{
             {"*D_NET n 0\n*CONN\n*I a:Y O\n*CAP\n1 a:Y\n*END\n", 15,
              "a *CAP entry must read 'ID NODE VALUE' or 'ID NODE NODE VALUE'"},
             {"*D_NET n 0\n*CONN\n*I a:Y O\n*RES\n1 a:Y b:A x\n*END\n", 15,
              "'x' where a number should be (a number, or a triplet of numbers "
              "BEST:TYPICAL:WORST)"},
             {"*D_NET n 0\n*CONN\n*I a:Y X\n*END\n", 13,
              "a *CONN entry must read '*P PORT I|O|B' or '*I PIN I|O|B'"},
             {"*D_NET n 0\n*CONN\n*I a:Y O\n", 11, "file ends inside *D_NET n (no *END)"},
             {"*D_NET n 0\n*CONN\n*I a:Y O\n*D_NET m 0\n", 14,
              "'*D_NET' inside *D_NET n (its *END is missing?)"},
             {"*D_NET *7 0\n*END\n", 11, "*7 is not in the *NAME_MAP"},
             {"n 0\n", 11, "'n' where a keyword (*D_NET, *NAME_MAP, ...) should start the line"},
             {"*C_UNIT 1 GF\n", 11, "*C_UNIT must read '*C_UNIT N FF|PF|NF|UF'"},
             {"*R_NET r 0\n", 11, "file ends inside *R_NET (no *END)"}}) {
        const auto result = readSpef(kHeader + c.body);
        // Must hold before failure is dereferenced below; a miss leaves the whole test, so the
        // later cases are not run.
        ASSERT_TRUE(result.failure) << c.body;
        EXPECT_EQ(result.failure->line, c.line) << c.body;
        EXPECT_EQ(result.failure->reason, c.reason) << c.body;
    }
}

// What the standard does not allow, or what would give figures that are not
// the file's, is refused at its line.
TEST(SpefReader, RefusesWhatItCannotReadAsTheStandardSays) {
    const std::string net = "*D_NET n 1\n*CONN\n*I a:Y O\n*I b:A I\n*CAP\n1 b:A 1\n*END\n";
    const std::string units = "*SPEF \"x\"\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n";
    const auto withCap = [&](const std::string& value) {
        return units + "*D_NET n 1\n*CONN\n*I a:Y O\n*CAP\n1 a:Y " + value + "\n*END\n";
    };
    const auto withRes = [&](const std::string& value) {
        return units + "*D_NET n 1\n*CONN\n*I a:Y O\n*RES\n1 a:Y b:A " + value + "\n*END\n";
    };
    // Starts with the quote that closes the offending word: "'1:2" followed by this reads "'1:2'
    // where a number should be".
    const std::string notNumber = "' where a number should be (a number, or a triplet";
    struct Case {
        const char* label;
        std::string text;
        // 0 where the fault belongs to the file as a whole: an empty file, or one without a net.
        std::uint64_t line;
        std::string reason;  ///< the start of the reason
    };
    for (const Case& c : std::vector<Case>{
             {"NoCapacitanceUnit", "*SPEF \"x\"\n*R_UNIT 1 OHM\n" + net, 3, "no *C_UNIT before"},
             {"NoResistanceUnit", "*SPEF \"x\"\n*C_UNIT 1 FF\n" + net, 3, "no *R_UNIT before"},
             {"ScaledBeyondTheBound", "*SPEF \"x\"\n*C_UNIT 1e300 FF\n*R_UNIT 1 OHM\n" + net, 4,
              "'1' is out of range"},
             {"ResistanceScaledBeyond",
              "*SPEF \"x\"\n*C_UNIT 1 FF\n*R_UNIT 1e300 OHM\n*D_NET n 0\n*CONN\n*I a:Y O\n"
              "*RES\n1 a:Y b:A 1\n*END\n",
              8, "'1' is out of range"},
             {"TwoParts", withCap("1:2"), 8, "'1:2" + notNumber},
             {"FourParts", withCap("1:2:3:4"), 8, "'1:2:3:4" + notNumber},
             {"LettersAround", withCap("a:2:b"), 8, "'a:2:b" + notNumber},
             {"EmptyParts", withCap(":2:"), 8, "':2:" + notNumber},
             {"NanCapacitance", withCap("nan"), 8, "'nan" + notNumber},
             {"NanResistance", withRes("nan"), 8, "'nan" + notNumber},
             {"NegativeCapacitance", withCap("-1"), 8, "'-1' is a negative capacitance"},
             {"NegativeResistance", withRes("-1"), 8, "'-1' is a negative resistance"},
             {"IndexTwice", units + "*NAME_MAP\n*1 a\n*1 b\n", 6, "*1 is in the *NAME_MAP twice"},
             {"TotalNotANumber", units + "*D_NET n abc\n*END\n", 4, "'abc" + notNumber},
             {"NoTotal", units + "*D_NET n\n*END\n", 4, "*D_NET must read '*D_NET NET TOTAL'"},
             {"PinTwice", units + "*D_NET n 1\n*CONN\n*I a:Y O\n*I a:Y O\n*END\n", 7,
              "a:Y is listed twice in *CONN"},
             {"CutInsideAKeyword", units + net + "\n*D_", 12, "'*D_' is not a keyword"},
             {"Empty", "", 0, "empty: a SPEF file starts with *SPEF"},
             {"NotSpef", "NET n\n", 1, "'NET' where a SPEF file starts with *SPEF"},
             {"HeaderOnly", units, 0, "holds no net (no *D_NET)"},
             {"CarriageReturnsAlone", "*SPEF \"x\"\r*C_UNIT 1 FF\r*R_UNIT 1 OHM\r", 1,
              "a carriage return inside a line"}}) {
        const auto result = readSpef(c.text);
        ASSERT_TRUE(result.failure) << c.label;
        EXPECT_EQ(result.failure->line, c.line) << c.label;
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(result.failure->reason.rfind(c.reason, 0), 0u)
            << c.label << ": " << result.failure->reason;
    }
}

// What the standard allows: a byte-order mark, internal nodes' coordinates
// in *CONN, CRLF line ends; a *D_NET total that is not its parts' sum is
// counted, not taken.
TEST(SpefReader, ReadsByteOrderMarksInternalNodesAndCountsWrongTotals) {
    // The '*' ends the last hex escape, which would otherwise swallow any hex digits after it.
    // Only the header has CRLF ends, so both kinds of line end meet in one file.
    const auto result = readSpef(
        "\xEF\xBB\xBF*SPEF \"x\"\r\n*C_UNIT 1 FF\r\n*R_UNIT 1 OHM\r\n"
        "*D_NET n 300\n*CONN\n*I a:Y O\n*N n:1 *C 1.0 2.0\n*I b:A I\n*CAP\n1 b:A 3\n"
        "*RES\n1 a:Y b:A 2\n*END\n");
    ASSERT_FALSE(result.failure) << result.failure->reason;
    ASSERT_EQ(result.nets.size(), 1u);
    EXPECT_DOUBLE_EQ(result.nets[0].capacitance, 3);
    // The stated total is kept as written beside the summed 3 fF, and the mismatch shows in
    // wrongTotals.
    EXPECT_DOUBLE_EQ(result.nets[0].total, 300);
    // The *N line is an internal node, not a pin.
    EXPECT_EQ(result.nets[0].pins, 2u);
    EXPECT_EQ(result.wrongTotals, 1u);
}

// Percentiles by nearest rank, no interpolation; ratios with a zero side
// counted apart.
TEST(RatioStatistics, NearestRankLogsAndCorrelation) {
    RatioStatistics s;
    for (const double r : {1.0, 2.0, 4.0, 8.0, 16.0}) s.add(r, 1);
    s.add(0, 1);
    s.add(1, 0);
    EXPECT_EQ(s.count(), 5u);
    EXPECT_EQ(s.withoutRatio(), 2u);
    // Rank round(0.5 x 4) = 2, counted from 0.
    EXPECT_DOUBLE_EQ(*s.percentile(0.5), 4);
    EXPECT_DOUBLE_EQ(*s.percentile(0.1), 1);   // rank round(0.4) = 0
    EXPECT_DOUBLE_EQ(*s.percentile(0.9), 16);  // rank round(3.6) = 4
    // The logs are 0 to 4 times ln 2, and their root mean square is taken about zero, not about
    // their mean.
    EXPECT_NEAR(*s.rmsLog(), std::log(2.0) * std::sqrt((0 + 1 + 4 + 9 + 16) / 5.0), 1e-12);
    EXPECT_FALSE(s.pearsonLog());  // the references do not vary
    // Sum of values over sum of references. The two pairs with a zero side stay out; with them it
    // would be 32 / 6.
    EXPECT_DOUBLE_EQ(*s.sumRatio(), 31.0 / 5);
    RatioStatistics t;
    for (const double r : {1.0, 2.0, 3.0}) t.add(2 * r, r);
    // Doubling shifts each log by the same ln 2, which leaves the correlation perfect.
    EXPECT_DOUBLE_EQ(*t.pearsonLog(), 1);
    // With no samples there is no value, rather than a zero.
    EXPECT_FALSE(RatioStatistics().percentile(0.5));
}

}  // namespace
