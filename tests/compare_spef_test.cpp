// --compare-spef end to end: velmora's SPEF against itself, against its own
// report, escaped names against plain ones, the routed design's extraction,
// and the command's errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "png_image.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::tsvRows;
using testing_support::writeFile;

namespace {

// VELMORA_EXAMPLES has to come from the build as the examples directory. The two paths below are
// built from kExamples, so it must stay above them: constants of one file are initialised in the
// order they stand.
const fs::path kExamples = fs::path(VELMORA_EXAMPLES);
const fs::path kRouted = kExamples / "routed-gcd45";
const fs::path kNangate = kExamples / "public-design" / "Nangate45.lef";

// Splits each line at its first tab, so a value may itself hold tabs; a line without one is
// dropped, and of a repeated key the last value stays. Callers that index the map get an empty
// string for a key that was not printed, which fails a comparison of text, while std::stoi or
// std::stod on it throws.
std::map<std::string, std::string> summaryOf(const std::string& out) {
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

// The routed design imported with Steiner trees and its SPEF from the LEF's
// wire values, in `dir`.
void estimateRoutedDesign(const fs::path& dir) {
    // The SPEF's name is fixed here, and the tests that call this pass "gcd.spef" on to
    // --compare-spef in the same directory. ASSERT_EQ returns from the function it stands in, so
    // this helper has to return void.
    const auto result = runVelmora(
        dir, {"--topology", "steiner", "--from-def", (kRouted / "gcd45.def").string(), "--lef",
              kNangate.string(), "--spef", "gcd.spef", "--wire-layers", "metal3,metal2", "gcd"});
    ASSERT_EQ(result.status, 0) << result.err;
}

// An estimate against itself: every ratio 1; the routed design's extraction
// reads without a warning, and against it every net is common.
TEST(CompareSpef, ItselfAndTheRoutedDesignsExtraction) {
    TempDir dir;
    estimateRoutedDesign(dir.path());
    auto result = runVelmora(dir.path(), {"--compare-spef", "gcd.spef", "gcd.spef"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Status 0 alone would not show a clean comparison, since warnings go to standard error and
    // leave the status at 0.
    EXPECT_EQ(result.err, "");
    auto summary = summaryOf(result.out);
    EXPECT_EQ(summary["nets_common"], summary["nets_estimate"]);
    // The values are compared as text, so a ratio of one has to be printed as "1", not as "1.0" or
    // "0.999999".
    for (const char* key : {"c_median", "c_p10", "c_p90", "c_sum_ratio", "r_median",
                            "elmore_median", "elmore_p90", "elmore_pearson_log"}) {
        EXPECT_EQ(summary[key], "1") << key;
    }
    // This one is a spread of logarithms, not a ratio: log 1 is 0 for every sink, so a perfect
    // match gives 0 here.
    EXPECT_EQ(summary["elmore_rms_log"], "0");
    const std::string extraction = (kRouted / "gcd45.extracted.spef").string();
    // The estimate follows --compare-spef directly and the reference is the remaining file
    // argument; swapping them would turn every ratio upside down.
    result =
        runVelmora(dir.path(), {"--compare-spef", "gcd.spef", "--sink-load", "1.5", extraction});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    summary = summaryOf(result.out);
    EXPECT_EQ(summary["nets_reference"], "316");
    EXPECT_EQ(summary["nets_common"], "316");
    EXPECT_EQ(summary["sinks_unreached_reference"], "0");
    // A floor rather than an exact count. It shows that the median below rests on many sinks and
    // not on a handful that happened to match.
    EXPECT_GT(std::stoi(summary["elmore_ratios"]), 600);
    // The estimate is optimistic, as estimates without vias and coupling are.
    EXPECT_LT(std::stod(summary["c_median"]), 1);
    // Compressed, the same comparison.
    ASSERT_EQ(std::system(("gzip -c " + testing_support::shellQuoted(extraction) + " >" +
                           testing_support::shellQuoted((dir.path() / "x.spef.gz").string()))
                              .c_str()),
              0);
    const auto compressed =
        runVelmora(dir.path(), {"--compare-spef", "gcd.spef", "--sink-load", "1.5", "x.spef.gz"});
    // The whole output must be equal although the reference has another name, so the summary may
    // not mention the reference's path.
    EXPECT_EQ(compressed.out, result.out);
    // --nets: a line a common net, in the reference's order; --net limits.
    result = runVelmora(dir.path(), {"--compare-spef", "gcd.spef", "--nets", "--net", "_001_",
                                     "--net", "_000_", extraction});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto rows = tsvRows(result.out);
    ASSERT_EQ(rows.size(), 3u) << result.out;
    EXPECT_EQ(rows[0][0], "net");
    EXPECT_EQ(rows[1][0], "_000_");
    EXPECT_EQ(rows[2][0], "_001_");
    EXPECT_EQ(rows[1][1], "2");
}

// Per sink, the comparison's delays of velmora's SPEF are --report --sinks'
// Elmore delays for the same trees (a sink load, no driver resistance).
TEST(CompareSpef, SinksAgreeWithTheReport) {
    TempDir dir;
    // The inputs are copied so that everything the runs read and write stays in the temporary
    // directory.
    for (const char* file : {"small.def", "small.lef"})
        fs::copy_file(kExamples / "design" / file, dir.path() / file);
    const auto import =
        runVelmora(dir.path(), {"--topology", "steiner", "--from-def", "small.def", "--lef",
                                "small.lef", "--spef", "c.spef", "--rc", "2,0.2", "c"});
    ASSERT_EQ(import.status, 0) << import.err;
    // The wire values 2,0.2 must be those of the import above, and the third value, 1.5, must
    // equal the --sink-load given to the comparison below. If one of them changes alone, the two
    // sets of delays are no longer of the same circuit.
    const auto report = runVelmora(dir.path(), {"--report", "--sinks", "--rc", "2,0.2,1.5", "c"});
    ASSERT_EQ(report.status, 0) << report.err;
    const auto compare = runVelmora(
        dir.path(), {"--compare-spef", "c.spef", "--sinks", "--sink-load", "1.5", "c.spef"});
    ASSERT_EQ(compare.status, 0) << compare.err;
    // Keyed by net and pin, with the pin already in the SPEF's spelling, so that the comparison's
    // rows can be looked up as they are.
    std::map<std::pair<std::string, std::string>, double> reported;
    for (const auto& row : tsvRows(report.out)) {
        if (row.size() != 4 || row[0] == "net") continue;
        // Turns the report's pin into the SPEF's: "u1/A" becomes "u1:A", and "PIN/in" becomes
        // "in", which has no slash left to replace. The last slash is the one replaced, because an
        // instance name may hold slashes of its own: "a/b/Y" becomes "a/b:Y".
        std::string pin = row[1];
        if (pin.rfind("PIN/", 0) == 0) pin = pin.substr(4);
        const auto slash = pin.rfind('/');
        if (slash != std::string::npos) pin[slash] = ':';
        reported[{row[0], pin}] = std::stod(row[3]);
    }
    // Counts the sinks really compared. Rows without a counterpart are skipped, so without the
    // check after the loop a change of spelling could skip them all and the test would still pass.
    std::size_t compared = 0;
    for (const auto& row : tsvRows(compare.out)) {
        if (row.size() != 4 || row[0] == "net") continue;
        // The SPEF's names keep the escapes of their brackets, as the DEF has them.
        const std::string& net = row[0];
        // Looked up with find, since indexing would insert a delay of 0 for an unknown pin and
        // then compare against it.
        const auto found = reported.find({net, row[1]});
        if (found == reported.end()) continue;  // a net the analyser would not time
        // The tolerance is relative, with a small absolute part that keeps it above zero when the
        // delay itself is 0. For a delay of 2 it is 2e-6 + 1e-9.
        EXPECT_NEAR(std::stod(row[2]), found->second, 1e-6 * found->second + 1e-9)
            << net << " " << row[1];
        // Estimate and reference are the same file here, so both delay columns must agree to the
        // last character.
        EXPECT_EQ(row[2], row[3]);
        ++compared;
    }
    EXPECT_GE(compared, 8u) << compare.out;
}

// Names escaped in one file match plain ones in the other, but for brackets
// (an escaped one is a name's, a bare one a bus bit's); KOHM and PF.
TEST(CompareSpef, EscapedNamesAndUnitsMatch) {
    TempDir dir;
    // Dots and the slash are escaped here and plain in b.spef, which also reaches the names
    // through its *NAME_MAP. The net n[5] has bare brackets here and escaped ones there, so it
    // must not pair up.
    writeFile(dir.path() / "a.spef",
              "*SPEF \"IEEE 1481-1998\"\n*DELIMITER :\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n"
              "*D_NET ctrl\\.state\\.out\\[1\\] 2\n*CONN\n*I u\\/1:Y O\n*I u2:A I\n*CAP\n"
              "1 u\\/1:Y 1\n2 u2:A 1\n*RES\n1 u\\/1:Y u2:A 100\n*END\n"
              "*D_NET only_a 1\n*CONN\n*I x:Y O\n*I y:A I\n*CAP\n1 y:A 1\n*RES\n1 x:Y y:A 1\n*END\n"
              "*D_NET n[5] 1\n*CONN\n*I x:Y O\n*I y:A I\n*CAP\n1 y:A 1\n*RES\n1 x:Y y:A 1\n*END\n");
    // In the first file's units the shared net has 0.004 PF = 4 fF in total and 0.2 KOHM = 200
    // ohm. If a unit line were ignored, the ratios checked below would be off by a factor of a
    // thousand.
    writeFile(dir.path() / "b.spef",
              "*SPEF \"IEEE 1481-1998\"\n*DELIMITER :\n*C_UNIT 1 PF\n*R_UNIT 1 KOHM\n"
              "*NAME_MAP\n*1 ctrl.state.out\\[1\\]\n*2 u/1\n"
              "*D_NET *1 0.004\n*CONN\n*I *2:Y O\n*I u2:A I\n*CAP\n1 *2:Y 0.002\n"
              "2 u2:A 0.002\n*RES\n1 *2:Y u2:A 0.2\n*END\n"
              "*D_NET only_b 1\n*CONN\n*I x:Y O\n*I y:A I\n*RES\n1 x:Y y:A 1\n*END\n"
              "*D_NET n\\[5\\] 1\n*CONN\n*I x:Y O\n*I y:A I\n*CAP\n1 y:A 1\n*RES\n"
              "1 x:Y y:A 1\n*END\n");
    const auto result = runVelmora(dir.path(), {"--compare-spef", "a.spef", "b.spef"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto summary = summaryOf(result.out);
    EXPECT_EQ(summary["nets_common"], "1");
    // Each list follows its own file's order and keeps that file's spelling, which is why the
    // second one shows n\[5\] with its backslashes.
    EXPECT_EQ(summary["nets_only_in_estimate_first"], "only_a, n[5]");
    EXPECT_EQ(summary["nets_only_in_reference_first"], "only_b, n\\[5\\]");
    EXPECT_EQ(summary["c_median"], "0.5");        // 2 fF against 4
    EXPECT_EQ(summary["r_median"], "0.5");        // 100 ohm against 200
    // Only the capacitance at u2:A lies behind the resistor. The estimate has 100 ohm x 1 fF = 0.1
    // ps, the reference 200 ohm x 2 fF = 0.4 ps; the capacitance at the driver's own pin adds
    // nothing.
    EXPECT_EQ(summary["elmore_median"], "0.25");  // 0.1 ps against 0.4
}

// --draw: one point a ratio in each of the three plots, drawn by a real
// renderer in the colours of their pin classes.
TEST(CompareSpef, DrawsThreeScatterPlots) {
    TempDir dir;
    estimateRoutedDesign(dir.path());
    const std::string extraction = (kRouted / "gcd45.extracted.spef").string();
    // A plain comparison of the same two files gives the numbers of ratios that the picture is
    // held to. The map is const, so the counts are read with at(), which throws if one was not
    // printed.
    const auto summary =
        summaryOf(runVelmora(dir.path(), {"--compare-spef", "gcd.spef", extraction}).out);
    testing_support::RunOptions options;
    options.standardOutput = (dir.path() / "c.svg").string();
    ASSERT_EQ(runVelmora(dir.path(), {"--compare-spef", "gcd.spef", "--draw", extraction}, options)
                  .status,
              0);
    const std::string svg = readFile(dir.path() / "c.svg");
    std::size_t circles = 0;
    // find leaves `at` on the match and the loop's ++at steps past it, so each circle is counted
    // once and the search goes on.
    for (std::size_t at = 0; (at = svg.find("<circle cx", at)) != std::string::npos; ++at)
        ++circles;
    EXPECT_EQ(circles, std::stoul(summary.at("c_ratios")) + std::stoul(summary.at("r_ratios")) +
                           std::stoul(summary.at("elmore_ratios")) + 4);  // 4: the legend
    EXPECT_EQ(svg.find("vector-effect"), std::string::npos);
    // --draw and --nets ask for two different outputs, so together they are a usage error.
    EXPECT_EQ(runVelmora(dir.path(), {"--draw", "--compare-spef", "gcd.spef", "--nets", extraction})
                  .status,
              1);
    // The check for the renderer comes after the checks on the SVG's text, so those still run on a
    // machine that lacks it; only the look at pixels is skipped.
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no rsvg-convert";
    const std::string png = (dir.path() / "c.png").string();
    ASSERT_EQ(std::system(("rsvg-convert -o " + testing_support::shellQuoted(png) + " " +
                           testing_support::shellQuoted(options.standardOutput))
                              .c_str()),
              0);
    const auto image = testing_support::decodePng(readFile(png));
    ASSERT_TRUE(image);
    // Points of 2-pin nets (#1f77b4 at 60% over white) in every third of
    // the picture: each plot has some.
    std::size_t thirds[3] = {0, 0, 0};
    for (std::uint32_t y = 0; y < image->height; ++y) {
        for (std::uint32_t x = 0; x < image->width; ++x) {
            const std::uint8_t* p = image->at(x, y);
            // Asks for strong blue, with green above red. White fails on its red, and black and
            // greys fail because their green does not exceed their red, so background, axes and
            // lettering in those colours are not counted.
            if (p[2] > 150 && p[0] < 140 && p[1] < 170 && p[1] > p[0]) {
                // Integer division gives the third: in a picture 900 wide, x = 299 falls in 0, 300
                // in 1 and 899 in 2.
                ++thirds[std::min<std::uint32_t>(2, 3 * x / image->width)];
            }
        }
    }
    for (const std::size_t count : thirds) EXPECT_GT(count, 20u);
}

TEST(CompareSpef, ErrorsAndUsage) {
    TempDir dir;
    const std::string header = "*SPEF \"IEEE 1481-1998\"\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n";
    writeFile(dir.path() / "good.spef",
              header + "*D_NET n 1\n*CONN\n*I x:Y O\n*I y:A I\n*CAP\n1 y:A 1\n*END\n");
    writeFile(dir.path() / "bad.spef", header + "*D_NET n 0\n*CONN\n");
    auto result = runVelmora(dir.path(), {"--compare-spef", "good.spef", "bad.spef"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: bad.spef:4: file ends inside *D_NET n (no *END)\n");
    EXPECT_EQ(result.out, "");
    result = runVelmora(dir.path(), {"--compare-spef", "none.spef", "good.spef"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: none.spef: No such file or directory\n");
    // In turn: one file too few, one too many, a negative load, two tables at once, and an option
    // that does not go with the comparison.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--compare-spef", "good.spef"},
             {"--compare-spef", "good.spef", "good.spef", "good.spef"},
             {"--compare-spef", "good.spef", "--sink-load", "-1", "good.spef"},
             {"--compare-spef", "good.spef", "--nets", "--sinks", "good.spef"},
             {"--compare-spef", "good.spef", "--jobs", "2", "good.spef"}}) {
        EXPECT_EQ(runVelmora(dir.path(), arguments).status, 1) << arguments.back();
    }
    // The same file passes with proper arguments, so the failures above are due to the arguments.
    // It has no *RES section, and its net still counts as common.
    result = runVelmora(dir.path(), {"--compare-spef", "good.spef", "good.spef"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(summaryOf(result.out)["nets_common"], "1");
}

}  // namespace

namespace {

// Three lines, which the line number expected in the repeated-net case below counts on.
const std::string kUnits = "*SPEF \"IEEE 1481-1998\"\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n";

// The total is separate from the capacitance so that a test can make them disagree. std::to_string
// writes six decimals, so 1 becomes "1.000000" and anything below half a millionth is written as
// zero. The text has nine lines; adding one shifts the line numbers expected in errors.
std::string twoPinNet(const std::string& name, double total, double cap, double ohms) {
    const std::string c = std::to_string(cap);
    return "*D_NET " + name + " " + std::to_string(total) +
           "\n*CONN\n*I x:Y O\n*I y:A I\n*CAP\n1 y:A " + c + "\n*RES\n1 x:Y y:A " +
           std::to_string(ohms) + "\n*END\n";
}

// The comparison refuses what would give figures that are not the files'.
TEST(CompareSpef, RefusesRepeatedNetsUnknownNamesAndOneFifoTwice) {
    TempDir dir;
    writeFile(dir.path() / "e.spef", kUnits + twoPinNet("n1", 1, 1, 1));
    writeFile(dir.path() / "twice.spef",
              kUnits + twoPinNet("n1", 1, 1, 1) + twoPinNet("n1", 1, 1, 1));
    // Nothing writes to this FIFO, and an ordinary open for reading waits for a writer, so the
    // refusal has to come before any such open or the test would hang.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {"ReferenceRepeatsANet",
              {"--compare-spef", "e.spef", "twice.spef"},
              2,
              "velmora: twice.spef:13: *D_NET n1 again\n"},
             {"NoSuchNet",
              {"--compare-spef", "e.spef", "--net", "NOSUCH", "e.spef"},
              2,
              "velmora: e.spef: no net named 'NOSUCH' in it or in e.spef\n"},
             {"OneFifoTwice",
              {"--compare-spef", "fifo", "./fifo"},
              2,
              "velmora: ./fifo: is the ESTIMATE too, and not a regular file: it cannot be read "
              "twice\n"},
             {"AnOptionTakenForTheEstimate",
              {"--compare-spef", "--sinks", "e.spef", "e.spef"},
              1,
              "velmora: --compare-spef takes ESTIMATE, not the option '--sinks'"}}) {
        const auto result = runVelmora(dir.path(), c.arguments);
        EXPECT_EQ(result.status, c.status) << c.label << ": " << result.err;
        // rfind with position 0 tests for a prefix, which lets a message go on after the expected
        // text, as the last case does not spell out its end.
        EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << c.label << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.label;
    }
}

// Warnings for files that compare but may not be what they seem; a net
// chosen in the analyser's spelling.
TEST(CompareSpef, WarnsOfOtherDesignsAndWrongTotals) {
    TempDir dir;
    writeFile(dir.path() / "e.spef",
              "*SPEF \"x\"\n*DESIGN \"diceroll\"\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n" +
                  twoPinNet("a.b\\[1\\]", 3, 3, 1) + twoPinNet("m", 1, 1, 1));
    // Two things differ from e.spef: the design's name, and the first net's stated total of 300
    // where its capacitances add up to 3. In e.spef that total is 3, so only r.spef earns the
    // warning.
    writeFile(dir.path() / "r.spef", "*SPEF \"x\"\n*DESIGN \"gcd\"\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n" +
                                         twoPinNet("a\\.b\\[1\\]", 300, 3, 1) +
                                         twoPinNet("m", 1, 1, 1));
    const auto result =
        runVelmora(dir.path(), {"--compare-spef", "e.spef", "--net", "a.b[1]", "r.spef"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Net m is in both files too, so a count of 1 shows that --net took effect. Its argument has
    // bare brackets and still picks the escaped name, unlike the matching of nets between two
    // files.
    EXPECT_EQ(summaryOf(result.out)["nets_common"], "1");
    EXPECT_NE(result.err.find("velmora: r.spef: warning: 1 net's *D_NET total differs"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("velmora: r.spef: warning: its *DESIGN is \"gcd\" where e.spef has "
                              "\"diceroll\""),
              std::string::npos)
        << result.err;
}

// Values that no log axis can place stay out of the picture, which ends.
TEST(CompareSpef, DrawsNoPointThatALogAxisCannotPlace) {
    TempDir dir;
    // After twoPinNet's six decimals net a stands in the file as zeros, while net b is written out
    // in full, about thirty digits. Net c is an ordinary net beside them.
    writeFile(dir.path() / "e.spef", kUnits + twoPinNet("a", 1e-25, 1e-25, 1e-50) +
                                         twoPinNet("b", 1e29, 1e29, 1e29) +
                                         twoPinNet("c", 1, 1, 1));
    testing_support::RunOptions options;
    options.standardOutput = (dir.path() / "c.svg").string();
    const auto result =
        runVelmora(dir.path(), {"--compare-spef", "e.spef", "--draw", "e.spef"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string svg = readFile(dir.path() / "c.svg");
    // The bound on the size catches an axis that tries to draw a tick for every step of an
    // enormous range.
    EXPECT_LT(svg.size(), 200000u);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
}

}  // namespace
