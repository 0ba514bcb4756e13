// The SPEF reader on hand-made files whose figures are worked out by hand:
// units, the name map, triplets, coupling, a mesh with a loop, escapes, an
// unreachable sink, reduced nets; and its errors, each at its line.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spef/ratio_statistics.h"
#include "spef/spef_reader.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::writeFile;

namespace {

const std::string kHeader =
    "*SPEF \"IEEE 1481-1998\"\n*DESIGN \"t\"\n*DIVIDER /\n*DELIMITER :\n*BUS_DELIMITER [ ]\n"
    "*T_UNIT 1 PS\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n*L_UNIT 1 HENRY\n\n";

struct ReadResult {
    std::vector<SpefNetFigures> nets;
    std::optional<ConversionFailure> failure;
    std::uint64_t reduced = 0;
};

ReadResult readSpef(const std::string& text, double sinkLoad = 0) {
    TempDir dir;
    writeFile(dir.path() / "t.spef", text);
    const int fd = ::open((dir.path() / "t.spef").c_str(), O_RDONLY);
    SpefReader reader(fd, "t.spef", sinkLoad);
    ReadResult result;
    SpefNetFigures net;
    while (reader.next(net)) result.nets.push_back(net);
    result.failure = reader.failure();
    result.reduced = reader.reducedNets();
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
    ASSERT_FALSE(result.failure) << result.failure->reason;
    ASSERT_EQ(result.nets.size(), 1u);
    const SpefNetFigures& net = result.nets[0];
    EXPECT_EQ(net.name, "n1");
    EXPECT_EQ(net.pins, 2u);
    EXPECT_DOUBLE_EQ(net.capacitance, 3);
    EXPECT_DOUBLE_EQ(net.resistance, 1000);
    EXPECT_EQ(net.driver, "u1:Y");
    ASSERT_EQ(net.sinks.size(), 1u);
    EXPECT_EQ(net.sinks[0].first, "u[3]:A");
    EXPECT_DOUBLE_EQ(net.sinks[0].second, 1);
}

TEST(SpefReader, CouplingCountsInFullOnEachNet) {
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
    EXPECT_EQ(result.reduced, 1u);
    ASSERT_EQ(result.nets.size(), 2u);
    const SpefNetFigures& n = result.nets[0];
    EXPECT_EQ(n.driver, "in");  // an input port drives
    ASSERT_EQ(n.sinks.size(), 2u);
    EXPECT_EQ(n.sinks[0].first, "u:A");
    EXPECT_DOUBLE_EQ(n.sinks[0].second, 4e-3);
    EXPECT_EQ(n.sinks[1].first, "out");
    EXPECT_EQ(n.unreached, std::vector<std::string>{"z:A"});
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
              "'x' where a number should be"},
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
        ASSERT_TRUE(result.failure) << c.body;
        EXPECT_EQ(result.failure->line, c.line) << c.body;
        EXPECT_EQ(result.failure->reason, c.reason) << c.body;
    }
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
    EXPECT_DOUBLE_EQ(*s.percentile(0.5), 4);
    EXPECT_DOUBLE_EQ(*s.percentile(0.1), 1);   // rank round(0.4) = 0
    EXPECT_DOUBLE_EQ(*s.percentile(0.9), 16);  // rank round(3.6) = 4
    EXPECT_NEAR(*s.rmsLog(), std::log(2.0) * std::sqrt((0 + 1 + 4 + 9 + 16) / 5.0), 1e-12);
    EXPECT_FALSE(s.pearsonLog());  // the references do not vary
    EXPECT_DOUBLE_EQ(*s.sumRatio(), 31.0 / 5);
    RatioStatistics t;
    for (const double r : {1.0, 2.0, 3.0}) t.add(2 * r, r);
    EXPECT_DOUBLE_EQ(*t.pearsonLog(), 1);
    EXPECT_FALSE(RatioStatistics().percentile(0.5));
}

}  // namespace
