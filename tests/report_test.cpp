// --report run as a user runs it: the binary on hand-worked tree files and on
// the trees the conversion builds for the bundled example.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::RunOptions;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

const std::string& kHeader = testing_support::kTreeHeaderOfC;

// Four trees worked out by hand, with R = 1, C = 1, CSINK = 2, RDRIVER = 3.
const std::string kTrees = kHeader +
                           // chain (0,0) - (10,0) - (10,5): below B 2, below A 2 + 2 + 5 = 9,
                           // below S 9 + 10 = 19; delays 3*19 = 57, 57 + 10*(5 + 9) = 197,
                           // 197 + 5*(2.5 + 2) = 219.5.
                           "TREE\tchain\n"
                           "Pin\t1\tsource\t0\t0\t0\n"
                           "Pin\t2\tsink\t100000\t0\t1\n"
                           "Pin\t3\tsink\t100000\t50000\t2\n"
                           "ENDTREE \t\n\n"
                           // star to (3,4) and (-2,0): below S 9 + 4 = 13; 39 + 7*(3.5 + 2).
                           "TREE\tstar\n"
                           "Pin\t4\tsource\t0\t0\t0\n"
                           "Pin\t5\tsink\t30000\t40000\t4\n"
                           "Pin\t6\tsink\t-20000\t0\t4\n"
                           "ENDTREE \t\n\n"
                           // a branch point at (10,0) to (10,10) and (10,-10): below it
                           // 2 * (2 + 10) = 24, below S 34; 102 + 10*(5 + 24) + 10*(5 + 2).
                           "TREE\tbranch\n"
                           "Pin\t7\tsource\t0\t0\t0\n"
                           "Pin\t8\tsink\t100000\t100000\t-7\n"
                           "Pin\t9\tsink\t100000\t-100000\t-7\n"
                           "Pin\t-7\tsteiner\t100000\t0\t7\n"
                           "ENDTREE \t\n\n"
                           // pins at one place: only the driver's share, 3 * 2.
                           "TREE\tpoint\n"
                           "Pin\t10\tsource\t50000\t50000\t0\n"
                           "Pin\t11\tsink\t50000\t50000\t10\n"
                           "ENDTREE \t\n\n";

// A working directory in which the circuit name c leads to DATA/c/c.tre. The program is started in
// root(), which is why its messages name the file as ./DATA/c/c.tre. The object has to stay in
// scope for as long as the program is run on it.
class Circuit {
  public:
    explicit Circuit(const std::string& tree) { writeFile(tree_path(), tree); }
    fs::path tree_path() const { return dir_.path() / "DATA" / "c" / "c.tre"; }
    const fs::path& root() const { return dir_.path(); }

  private:
    TempDir dir_;
};

TEST(Report, HandWorkedTreesNetByNet) {
    // Coordinates are in units of 1/10000, so 100000 in the file is 10.0000 in the report. Delays
    // worked out in ohm fF are divided by 1000: chain's 219.5 is printed as 0.2195 and star's 39 +
    // 38.5 = 77.5 as 0.0775. The radius is the longest path from the source, so branch has 10 + 10
    // = 20 against a wirelength of 30, and its steiner point is not counted among its 3 pins.
    Circuit circuit(kTrees);
    const auto result = runVelmora(circuit.root(), {"--report", "--nets", "--rc", "1,1,2,3", "c"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "net\tpins\tbranch_points\twirelength\thpwl\tradius\telmore\n"
              "chain\t3\t0\t15.0000\t15.0000\t15.0000\t0.2195\n"
              "star\t3\t0\t9.0000\t9.0000\t7.0000\t0.0775\n"
              "branch\t3\t1\t30.0000\t30.0000\t20.0000\t0.462\n"
              "point\t2\t0\t0.0000\t0.0000\t0.0000\t0.006\n");
}

// The totals follow from the net lines: 3 + 3 + 3 + 2 = 11 pins and 15 + 9 + 30 + 0 = 54 of wire.
// The maxima both come from branch. Without --rc there is no delay line at all. The last check
// compares 94 characters, which are the heading (53) and chain's line (41), both with their
// newlines.
TEST(Report, SummaryWithAndWithoutDelay) {
    Circuit circuit(kTrees);
    const std::string summary =
        "circuit\tc\nnets\t4\npins\t11\nbranch_points\t1\nwirelength\t54.0000\nhpwl\t54.0000\n"
        "wirelength_per_hpwl\t1.000000\nradius_max\t20.0000\n";
    EXPECT_EQ(runVelmora(circuit.root(), {"--report", "c"}).out, summary);
    EXPECT_EQ(runVelmora(circuit.root(), {"--report", "--rc=1,1,2,3", "c"}).out,
              summary + "elmore_max\t0.462\n");
    // Only wire, R = 2 and C = 0.5: below A 2.5, below S 7.5; delays
    // 0, 2*10*(2.5 + 2.5) = 100, 100 + 2*5*(1.25 + 0) = 112.5 ohm fF.
    EXPECT_EQ(
        runVelmora(circuit.root(), {"--report", "--nets", "--rc", "2,0.5", "c"}).out.substr(0, 94),
        "net\tpins\tbranch_points\twirelength\thpwl\tradius\telmore\n"
        "chain\t3\t0\t15.0000\t15.0000\t15.0000\t0.1125\n");
}

TEST(Report, ReadsAnotherFileOrStandardInput) {
    Circuit circuit(kTrees);
    writeFile(circuit.root() / "other.tre",
              kHeader + "TREE\tx\nPin\t1\tsource\t0\t0\t0\nENDTREE \t\n\n");
    // The circuit's own file holds four trees, so a report with x alone shows that the other file
    // was read instead. A net of just a source has no wire and must give zeros.
    auto result = runVelmora(circuit.root(), {"--report", "--nets", "--input", "other.tre", "c"});
    EXPECT_EQ(
        result.out,
        "net\tpins\tbranch_points\twirelength\thpwl\tradius\nx\t1\t0\t0.0000\t0.0000\t0.0000\n");
    // The same file through standard input, named by --input=-, has to give the same text.
    RunOptions options;
    options.standardInput = (circuit.root() / "other.tre").string();
    result = runVelmora(circuit.root(), {"--report", "--nets", "--input=-", "c"}, options);
    EXPECT_EQ(
        result.out,
        "net\tpins\tbranch_points\twirelength\thpwl\tradius\nx\t1\t0\t0.0000\t0.0000\t0.0000\n");
}

// A tree converted from a malformed net file: the sink hangs from the
// previous net's source. It is measured as it stands and the edge counted.
TEST(Report, EdgesToOtherNetsAreCountedNotMeasured) {
    // In net b, pin 3 at (9,9) has pin 1 of net a as its parent. That edge is left out, so only
    // the one unit from pin 4 to pin 5 counts as wire and radius. Pin 3 still counts as a pin and
    // widens the box to 9, which is why the wirelength can be below the hpwl here.
    Circuit circuit(
        kHeader +
        "TREE\ta\nPin\t1\tsource\t0\t0\t0\nPin\t2\tsink\t4\t0\t1\nENDTREE \t\n\n"
        "TREE\tb\nPin\t3\tsink\t9\t9\t1\nPin\t4\tsource\t0\t9\t0\nPin\t5\tsink\t1\t9\t4\n"
        "ENDTREE \t\n\n");
    const auto result = runVelmora(circuit.root(), {"--report", "--nets", "c"});
    // An edge left out is told on the error stream but is no failure: the report is complete and
    // the status stays 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "net\tpins\tbranch_points\twirelength\thpwl\tradius\n"
              "a\t2\t0\t0.0004\t0.0004\t0.0004\nb\t3\t0\t0.0001\t0.0009\t0.0001\n");
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: 1 edge to parents outside their net not measured "
              "(velmora --check c says why)\n");
}

TEST(Report, LinesThatAreNotTreesAreErrorsAtTheirLine) {
    struct Case {
        std::string body;
        std::string err;
    };
    const std::string open = "TREE\tn\nPin\t1\tsource\t0\t0\t0\n";
    for (const Case& c : std::vector<Case>{
             {open + "Pin\t2\tsink\t1\t1\n",
              "c.tre:6: a Pin line needs six tab-separated fields: Pin ID TYPE X Y PARENT"},
             {open + "Pin\t2\tdriver\t1\t1\t1\n", "c.tre:6: unknown pin type 'driver'"},
             {open + "Pin\t2\tsink\t1\t1e3\t1\n",
              "c.tre:6: a pin's number, coordinates and parent must be 32-bit whole numbers"},
             {open + "Pin\t1\tsink\t1\t1\t1\nENDTREE \t\n",
              "c.tre:6: pin number 1 is given twice in this tree"},
             {open + "Pin\t2\tsink\t1\t1\t2\nENDTREE \t\n", "c.tre:6: a pin is its own parent"},
             {open + "Pin\t2\tsink\t1\t1\t3\nPin\t3\tsink\t1\t1\t2\nENDTREE \t\n",
              "c.tre:6: a cycle of parents"},
             {"NET n\n", "c.tre:4: expected a TREE, Pin or ENDTREE line"},
         }) {
        Circuit circuit(kHeader + c.body);
        const auto result = runVelmora(circuit.root(), {"--report", "c"});
        // A bad tree file gives status 2, unlike the 1 for wrong usage, and nothing may have been
        // printed before the error was found.
        EXPECT_EQ(result.status, 2) << c.body;
        EXPECT_EQ(result.out, "") << c.body;
        EXPECT_EQ(result.err, "velmora: ./DATA/c/" + c.err + "\n");
    }
    // A space stands where the tab belongs, so the very first line is refused. For a file that
    // does not exist the message carries no line number.
    Circuit circuit("Circuit c\n");
    EXPECT_EQ(
        runVelmora(circuit.root(), {"--report", "c"}).err,
        "velmora: ./DATA/c/c.tre:1: not a tree file: the first line must be 'Circuit<TAB>NAME'\n");
    EXPECT_EQ(runVelmora(circuit.root(), {"--report", "nope"}).err,
              "velmora: ./DATA/nope/nope.tre: No such file or directory\n");
}

TEST(Report, RcUsageErrors) {
    Circuit circuit(kTrees);
    // The list covers too few and too many numbers, words, a negative one, an empty field in the
    // middle and at the end, and inf and nan, which common number parsers accept and which
    // therefore need a check of their own.
    for (const char* value : {"1", "a,b", "-1,2", "1,2,3,4,5", "1,,2", "1,2,", "inf,1", "nan,1"}) {
        const auto result = runVelmora(circuit.root(), {"--report", "--rc", value, "c"});
        EXPECT_EQ(result.status, 1) << value;
        EXPECT_EQ(result.err,
                  std::string("velmora: --rc takes R,C[,CSINK[,RDRIVER]], numbers of at "
                              "least 0, not '") +
                      value + "'\nTry 'velmora --help'.\n");
    }
    // The values are fine here; it is the option that has nothing to act on without --report or
    // --spef.
    const auto result = runVelmora(circuit.root(), {"--rc", "1,1", "c"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "velmora: --rc goes with --report, or with --spef\nTry 'velmora --help'.\n");
}

// A length as the report writes it ("12.3450") in tree units, and back.
long long treeUnits(const std::string& text) {
    // Dropping the point turns "12.3450" into 123450, which is right only with exactly four
    // decimals. Whole numbers let the sums below be compared exactly, with no rounding. Text
    // without a point makes erase throw.
    std::string digits = text;
    digits.erase(digits.find('.'), 1);
    return std::stoll(digits);
}

// The padding keeps zeros after the point: 10005 becomes "1.0005". Meant for values of 0 and up,
// since a negative remainder would bring a second sign.
std::string netUnits(long long tree) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%04lld", tree / 10000, tree % 10000);
    return text;
}

// The summary is the sum (and the largest) of the lines, on real trees.
TEST(Report, SummaryAddsUpTheNetsOfTheExample) {
    TempDir dir;
    fs::create_directories(dir.path() / "DATA" / "chip");
    // Only the net file is copied, so the trees being reported can come from nowhere but the
    // conversion run in the loop below.
    fs::copy_file(fs::path(VELMORA_EXAMPLES) / "DATA" / "chip" / "chip.net",
                  dir.path() / "DATA" / "chip" / "chip.net");
    for (const char* topology : {"star", "steiner", "pd:0.5"}) {
        // The conversion must succeed before either report, or these would read no trees, or those
        // of the topology before.
        ASSERT_EQ(runVelmora(dir.path(), {"--topology", topology, "chip"}).status, 0);
        const auto nets =
            runVelmora(dir.path(), {"--report", "--nets", "--rc", "1e-3,1e-3", "chip"});
        const auto summary = runVelmora(dir.path(), {"--report", "--rc", "1e-3,1e-3", "chip"});
        std::istringstream lines(nets.out);
        std::string line;
        // Skips the heading, which would not parse as a net.
        std::getline(lines, line);
        long long count = 0, pins = 0, branches = 0, wirelength = 0, hpwl = 0, radius = 0;
        double elmore = 0;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string name, wText, hText, rText;
            long long p, b;
            double e;
            fields >> name >> p >> b >> wText >> hText >> rText >> e;
            const long long w = treeUnits(wText), h = treeUnits(hText), r = treeUnits(rText);
            ++count, pins += p, branches += b, wirelength += w, hpwl += h;
            radius = std::max(radius, r);
            elmore = std::max(elmore, e);
            EXPECT_GE(w, h) << topology << " " << name;  // no tree beats the bound
            // The radius is a single path within the tree, so it cannot be longer than all the
            // wire together.
            EXPECT_LE(r, w) << topology << " " << name;
        }
        std::ostringstream expected;
        expected << "circuit\tchip\nnets\t" << count << "\npins\t" << pins << "\nbranch_points\t"
                 << branches << "\nwirelength\t" << netUnits(wirelength) << "\nhpwl\t"
                 << netUnits(hpwl);
        // Compares only the beginning of the summary, up to and including hpwl; the lines after it
        // are looked up one at a time.
        EXPECT_EQ(summary.out.substr(0, expected.str().size()), expected.str()) << topology;
        // The newlines on both sides make the search match a whole line and not part of a longer
        // number.
        EXPECT_NE(summary.out.find("\nradius_max\t" + netUnits(radius) + "\n"), std::string::npos);
        char text[32];
        // The largest delay was read from the text of the net lines, so writing it again with nine
        // digits has to give the summary's text.
        std::snprintf(text, sizeof text, "%.9g", elmore);
        EXPECT_NE(summary.out.find(std::string("\nelmore_max\t") + text + "\n"), std::string::npos);
        // Guards against an empty report, for which the sums would agree without proving anything.
        EXPECT_EQ(count, 14);
    }
}

}  // namespace
