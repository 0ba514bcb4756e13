// Runs the built velmora binary in a temporary directory and checks its exact
// output, exit status and files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::RunOptions;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The first lines of every tree file for a circuit named "c", the name Workspace uses by default.
// Expected trees are this header and the records after it.
const std::string& kHeader = testing_support::kTreeHeaderOfC;

// Pin numbers run on from net1 into net2. Pin 4 is a sink that comes before its own net's source,
// so its parent is pin 1, the last source read. ENDTREE is followed by a space, a tab and an empty
// line, all part of the exact bytes.
const std::string kDemoTree =
    "Circuit\tdemo\n#\tpinID\ttype\tx\ty\tparentID\n\n"
    "TREE\tnet1\n"
    "Pin\t1\tsource\t125\t-2\t0\n"
    "Pin\t2\tsink\t500\t2\t1\n"
    "Pin\t3\tsink\t71\t2\t1\n"
    "ENDTREE \t\n\n"
    "TREE\tnet2\n"
    "Pin\t4\tsink\t10\t20\t1\n"
    "Pin\t5\tsource\t4\t7\t0\n"
    "Pin\t6\tsink\t0\t0\t5\n"
    "ENDTREE \t\n\n";

// A temporary directory laid out as velmora expects, DATA/NAME/NAME.net with the tree beside it.
// Runs start in root(), which is why messages name files as ./DATA/...
class Workspace {
  public:
    fs::path circuitDir(const std::string& name = "c") const { return dir_.path() / "DATA" / name; }
    fs::path netPath(const std::string& name = "c") const {
        return circuitDir(name) / (name + ".net");
    }
    fs::path treePath(const std::string& name = "c") const {
        return circuitDir(name) / (name + ".tre");
    }
    // Const because it changes only the disk, not the object. The circuit's directory need not
    // exist beforehand, since writeFile makes it.
    void writeNet(const std::string& content, const std::string& name = "c") const {
        writeFile(netPath(name), content);
    }
    const fs::path& root() const { return dir_.path(); }

  private:
    TempDir dir_;
};

TEST(Example, DemoCircuitIsByteExact) {
    Workspace work;
    // copy_file does not make missing directories, so the circuit's directory has to be there
    // first.
    fs::create_directories(work.circuitDir("demo"));
    fs::copy_file(fs::path(VELMORA_EXAMPLES) / "DATA/demo/demo.net", work.netPath("demo"));
    const auto result = runVelmora(work.root(), {"demo"});
    EXPECT_EQ(result.status, 0);
    // A successful conversion is silent on both streams.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(work.treePath("demo")), kDemoTree);
}

// One conversion as a pair of texts. An empty tree means that a file with the header alone is
// expected.
struct ConversionCase {
    const char* name;
    std::string net;
    std::string tree;  // after the header
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

// The table's tests register as "Records/Conversion" and the plain TEST(Conversion, ...) ones as
// "Conversion". They stay separate suites, as they must, because one suite cannot mix two fixture
// classes.
class Conversion : public testing::TestWithParam<ConversionCase> {};

// Whether a line of `net` has NET as its first word: without one, the
// conversion warns that the file holds no NET record.
bool hasNetRecord(const std::string& net) {
    // A byte order mark is three bytes in UTF-8. Left in place it would hide a NET on the first
    // line.
    std::istringstream lines(net.rfind("\xEF\xBB\xBF", 0) == 0 ? net.substr(3) : net);
    std::string line;
    while (std::getline(lines, line)) {
        const auto first = line.find_first_not_of(' ');
        // NET must be a whole word in capitals: it ends at the line's end, a space or a carriage
        // return. "NETS a" and "net a" do not count, nor does "NET\tn", since a tab is part of a
        // word.
        if (first != std::string::npos && line.compare(first, 3, "NET") == 0 &&
            (line.size() == first + 3 || line[first + 3] == ' ' || line[first + 3] == '\r')) {
            return true;
        }
    }
    return false;
}

TEST_P(Conversion, WritesExpectedTree) {
    // Each number of jobs gets a fresh workspace, so the second run cannot pass on the tree the
    // first one left.
    for (const char* jobs : {"1", "2"}) {
        Workspace work;
        work.writeNet(GetParam().net);
        const auto result = runVelmora(work.root(), {"--jobs", jobs, "c"});
        ASSERT_EQ(result.status, 0) << result.err;
        // A file of nothing but spaces and line feeds is converted without the warning. Any other
        // text without a NET record gets it.
        const bool text = GetParam().net.find_first_not_of(" \n") != std::string::npos;
        EXPECT_EQ(result.err, text && !hasNetRecord(GetParam().net)
                                  ? "velmora: ./DATA/c/c.net: warning: no NET record\n"
                                  : "");
        EXPECT_EQ(readFile(work.treePath()), kHeader + GetParam().tree) << jobs << " jobs";
    }
}

// Many chunks: numbering, parents and failures cross chunk edges as if read
// by one thread.
TEST(Conversion, EveryNumberOfJobsWritesTheSameTree) {
    std::string net;
    // The nets differ on purpose. Every seventh has no source, so its sinks take their parent from
    // an earlier net; the number of sinks goes from 0 to 4; and every eleventh ends in a word that
    // is no keyword and an empty line instead of ENDNET.
    for (int i = 0; i < 60000; ++i) {
        net += "NET n" + std::to_string(i) + "\n";
        if (i % 7 != 0) net += "  Source s " + std::to_string(i) + ".5 -0.0003\r\n";
        for (int k = 0; k < i % 5; ++k) net += "Sink k 0.0125 1e-3\n";
        net += i % 11 == 0 ? "SINK k 1 1\n\n" : "ENDNET\n";
    }
    std::string trees[4];
    for (int jobs = 1; jobs <= 4; ++jobs) {
        Workspace work;
        work.writeNet(net);
        const auto result = runVelmora(work.root(), {"--jobs", std::to_string(jobs), "c"});
        ASSERT_EQ(result.status, 0) << result.err;
        trees[jobs - 1] = readFile(work.treePath());
    }
    // Makes sure the input was large. With a small one, the runs with several jobs might have
    // nothing to divide.
    EXPECT_GT(trees[0].size(), 1000000u);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both trees, each over a megabyte,
    // on a mismatch.
    for (int jobs = 2; jobs <= 4; ++jobs)
        EXPECT_TRUE(trees[jobs - 1] == trees[0]) << jobs << " jobs";

    for (const char* jobs : {"1", "2"}) {
        Workspace work;
        // The bad coordinate is on the very last line, after everything else has been converted.
        // The run must still fail as a whole and leave the old tree.
        work.writeNet(net + "Sink k 1e10 0\n");
        writeFile(work.treePath(), "old\n");
        const auto result = runVelmora(work.root(), {"--jobs", jobs, "c"});
        EXPECT_EQ(result.status, 2);
        // The expected line is the number of line feeds before it plus one. Lines ending in CR LF
        // hold one line feed and so count once, and lines in earlier chunks must be counted too.
        const auto lines = std::count(net.begin(), net.end(), '\n');
        EXPECT_EQ(result.err, "velmora: ./DATA/c/c.net:" + std::to_string(lines + 1) +
                                  ": coordinate out of range: '1e10'\n");
        EXPECT_EQ(readFile(work.treePath()), "old\n");
    }
}

// Coordinates are multiplied by 10000 and cut toward zero. 0.0003 as a double is slightly below
// its decimal value, so it becomes 2, not 3, and -0.00009 becomes 0. Text is read as atof reads
// it: "12abc" is 12, "0x1p-4" is 0.0625 and gives 625, and "junk" is 0. Only spaces divide words,
// so "a\tb" is one net name.
INSTANTIATE_TEST_SUITE_P(
    Records, Conversion,
    testing::Values(
        ConversionCase{"EmptyFile", "", ""}, ConversionCase{"BlankLinesOnly", "\n   \n\n  ", ""},
        ConversionCase{"SinkBeforeAnySourceHasParentZero", "Sink k 1 2\n",
                       "Pin\t1\tsink\t10000\t20000\t0\n"},
        ConversionCase{"SecondSourceBecomesParent",
                       "Source a 0 0\nSink b 0 0\nSource c 0 0\nSink d 0 0\n",
                       "Pin\t1\tsource\t0\t0\t0\nPin\t2\tsink\t0\t0\t1\n"
                       "Pin\t3\tsource\t0\t0\t0\nPin\t4\tsink\t0\t0\t3\n"},
        ConversionCase{"KeywordsAreCaseSensitive", "net a\nEndnet\nSOURCE s 1 1\nsink k 1 1\n", ""},
        ConversionCase{"TabIsPartOfAWord", "NET\tn\nSink\tk 1 1\nNET a\tb c\n", "TREE\ta\tb\n"},
        ConversionCase{"LastLineWithoutLineFeed", "NET n\nENDNET", "TREE\tn\nENDTREE \t\n\n"},
        ConversionCase{"MissingWordsReadAsEmpty", "NET\nSource\nSink k 5\n",
                       "TREE\t\nPin\t1\tsource\t0\t0\t0\nPin\t2\tsink\t50000\t0\t1\n"},
        ConversionCase{"ExtraWordsIgnored", "NET a b c\nENDNET x\nSource s 1 2 3 4\n",
                       "TREE\ta\nENDTREE \t\n\nPin\t1\tsource\t10000\t20000\t0\n"},
        ConversionCase{"AtofPrefixRules", "Sink k 12abc 1e\nSink k 0x1p-4 +1e-3\nSink k \t2 junk\n",
                       "Pin\t1\tsink\t120000\t10000\t0\nPin\t2\tsink\t625\t10\t0\n"
                       "Pin\t3\tsink\t20000\t0\t0\n"},
        ConversionCase{"TruncatesTowardZero", "Sink k 0.0003 -0.0003\nSink k -0.00009 0.0125\n",
                       "Pin\t1\tsink\t2\t-2\t0\nPin\t2\tsink\t0\t125\t0\n"},
        ConversionCase{"ThirtyTwoBitLimits", "Sink k 214748.3647 -214748.3648\n",
                       "Pin\t1\tsink\t2147483647\t-2147483648\t0\n"},
        ConversionCase{"NetNamesOfEveryLength",
                       "NET " + std::string(63, 'a') + "\nNET " + std::string(64, 'b') + "\nNET " +
                           std::string(65, 'c') + "\nNET x\n",
                       "TREE\t" + std::string(63, 'a') + "\nTREE\t" + std::string(64, 'b') +
                           "\nTREE\t" + std::string(65, 'c') + "\nTREE\tx\n"},
        ConversionCase{"LoneCarriageReturnEndsTheLine", "NET a\rb\n", "TREE\ta\n"},
        ConversionCase{"CarriageReturnOnlyFile", "NET a\rSource s 0 0\rSink k 1 1\rENDNET\r",
                       "TREE\ta\nPin\t1\tsource\t0\t0\t0\nPin\t2\tsink\t10000\t10000\t1\n"
                       "ENDTREE \t\n\n"},
        ConversionCase{"ByteOrderMarkBeforeTheFirstNet",
                       "\xEF\xBB\xBFNET a\nSource s 0 0\nENDNET\n",
                       "TREE\ta\nPin\t1\tsource\t0\t0\t0\nENDTREE \t\n\n"},
        ConversionCase{"CarriageReturnsEachEndALine", "NET n\r\r\nENDNET\r",
                       "TREE\tn\nENDTREE \t\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --input and --output name other files, "-" standard input and output; NAME
// still names the circuit in the tree's first line.
TEST(Conversion, ExplicitPathsAndStreams) {
    Workspace work;
    const std::string net = readFile(fs::path(VELMORA_EXAMPLES) / "DATA/chip/chip.net");
    work.writeNet(net, "chip");
    // The ordinary run by name gives the tree that the other ways of naming the files must match
    // byte for byte.
    ASSERT_EQ(runVelmora(work.root(), {"--topology", "steiner", "chip"}).status, 0);
    const std::string expected = readFile(work.treePath("chip"));
    // Removed so that the check further down can tell whether a run with an explicit --output
    // wrote the default tree file after all.
    fs::remove(work.treePath("chip"));

    RunOptions options;
    options.standardInput = work.netPath("chip").string();
    options.standardOutput = (work.root() / "piped.tre").string();
    auto result = runVelmora(
        work.root(), {"--topology", "steiner", "--input", "-", "--output", "-", "chip"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.root() / "piped.tre"), expected);

    writeFile(work.root() / "in.net", net);
    // The same conversion with the option=value spelling, named files and two jobs.
    result = runVelmora(work.root(), {"--topology=steiner", "--input=in.net", "--output=out.tre",
                                      "--jobs", "2", "chip"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.root() / "out.tre"), expected);
    EXPECT_FALSE(fs::exists(work.treePath("chip")));

    writeFile(work.root() / "bad.net", "NET a\nSink k 1 1\nSource s 0 0\nENDNET\n");
    options.standardInput = (work.root() / "bad.net").string();
    // With no file named, standard output is captured in result.out again, where the next check
    // looks for it.
    options.standardOutput.clear();
    result = runVelmora(work.root(), {"--check", "--input", "-", "c"}, options);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out.rfind("standard input:2: sink before its net's source", 0), 0u)
        << result.out;
    result = runVelmora(work.root(), {"--input", "none.net", "c"});
    EXPECT_EQ(result.status, 2);
    // The message about a missing net file goes to standard output, not to standard error, and
    // names the path as it was given.
    EXPECT_EQ(result.out, "no file : none.net\n");
    result = runVelmora(work.root(), {"--check", "--output", "x.tre", "c"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "velmora: --output goes with the conversion only, not with --check\nTry 'velmora "
              "--help'.\n");
}

TEST(Conversion, CrLfFileGivesTheTreeOfItsLfTwin) {
    const std::string lf = readFile(fs::path(VELMORA_EXAMPLES) / "DATA/demo/demo.net");
    std::string crlf;
    // Every line feed gains a carriage return and the rest is copied. The result must be the tree
    // of the unchanged example, without a carriage return in any name.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Workspace work;
    work.writeNet(crlf, "demo");
    const auto result = runVelmora(work.root(), {"demo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(work.treePath("demo")), kDemoTree);
}

TEST(Conversion, KeepsPermissionsOfTheTreeFileItReplaces) {
    Workspace work;
    work.writeNet("NET n\n");
    writeFile(work.treePath(), "old");
    // Mode 0640. Under the common umask of 022 a newly made file would be 0644, so the check
    // notices a tree that has lost the old file's mode.
    fs::permissions(work.treePath(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(runVelmora(work.root(), {"c"}).status, 0);
    EXPECT_EQ(readFile(work.treePath()), kHeader + "TREE\tn\n");
    // The mask keeps the permission bits and the set-id and sticky bits, so the comparison covers
    // those as well.
    EXPECT_EQ(fs::status(work.treePath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// One command line with its exact outcome. The arguments leave out the program's name, and both
// streams are compared in full.
struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, PrintsAndExits) {
    Workspace work;
    // Circuit c exists in every case, so an accepted command that names it converts it, and a
    // refusal cannot be due to a missing net file.
    work.writeNet("NET n\n");
    const auto result = runVelmora(work.root(), GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
    const auto& arguments = GetParam().arguments;
    // No tree may appear after a failure, nor when no argument is "c". This is what shows that a
    // usage error is found before any file is written.
    if (GetParam().status != 0 ||
        std::find(arguments.begin(), arguments.end(), "c") == arguments.end()) {
        EXPECT_FALSE(fs::exists(work.treePath()));
    }
}

// Usage errors give status 1 and a hint on standard error; a missing net file gives 2 and its
// message on standard output. 214748.3648 times 10000 is 2147483648, one past the 32-bit limit, so
// that window is refused. A repeated option keeps its last value, yet each value must be valid:
// "--jobs 0x" fails although "--jobs=1" follows.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        CommandCase{
            "NoArgumentPrintsUsage", {}, 1, "velmora circuitName\n", "Try 'velmora --help'.\n"},
        CommandCase{"MissingNetFile", {"nope"}, 2, "no file : ./DATA/nope/nope.net\n", ""},
        CommandCase{"EmptyNameBuildsPathsTheSameWay", {""}, 2, "no file : ./DATA//.net\n", ""},
        CommandCase{"WordsAfterTheNameAreIgnored", {"c", "x", "-", ""}, 0, "", ""},
        CommandCase{"DashWordAfterTheName",
                    {"c", "-y"},
                    1,
                    "",
                    "velmora: '-y' after the NAME: options go before it\nTry 'velmora --help'.\n"},
        CommandCase{"Version", {"--version"}, 0, "velmora " VELMORA_VERSION "\n", ""},
        CommandCase{"WindowBeyondATreeFile",
                    {"--draw", "--window", "0,0,214748.3648,1", "c"},
                    1,
                    "",
                    "velmora: --window takes corners from -214748.3647 to 214748.3647 (what a "
                    "tree file holds), not '0,0,214748.3648,1'\nTry 'velmora --help'.\n"},
        CommandCase{"EmptyWindow",
                    {"--draw", "--window=", "c"},
                    1,
                    "",
                    "velmora: --window takes X0,Y0,X1,Y1, the window's corners in net-file "
                    "units\nTry 'velmora --help'.\n"},
        CommandCase{"EmptySinkLoad",
                    {"--compare-spef", "a", "--sink-load=", "b"},
                    1,
                    "",
                    "velmora: --sink-load takes a number of femtofarads of at least 0\nTry "
                    "'velmora --help'.\n"},
        CommandCase{"AnOptionTakenForAValue",
                    {"--spef", "--rc", "1,1", "c"},
                    1,
                    "",
                    "velmora: --spef takes FILE, not the option '--rc' (options go before it or "
                    "after its value; a file whose name starts with '-' is given as ./--rc)\nTry "
                    "'velmora --help'.\n"},
        CommandCase{"JobsWithoutName",
                    {"--jobs", "2"},
                    1,
                    "",
                    "velmora: a circuit NAME must follow the options\nTry 'velmora --help'.\n"},
        CommandCase{"JobsNotANumber",
                    {"--jobs", "two", "c"},
                    1,
                    "",
                    "velmora: --jobs takes a whole number from 1 to 1024, not 'two'\nTry 'velmora "
                    "--help'.\n"},
        CommandCase{"JobsZero",
                    {"--jobs", "0", "c"},
                    1,
                    "",
                    "velmora: --jobs takes a whole number from 1 to 1024, not '0'\nTry 'velmora "
                    "--help'.\n"},
        CommandCase{"JobsOverTheLimit",
                    {"--jobs", "1025", "c"},
                    1,
                    "",
                    "velmora: --jobs takes a whole number from 1 to 1024, not '1025'\nTry 'velmora "
                    "--help'.\n"},
        CommandCase{"JobsLast",
                    {"--jobs"},
                    1,
                    "",
                    "velmora: --jobs takes a whole number from 1 to 1024\nTry 'velmora --help'.\n"},
        CommandCase{"JobsBeforeAMissingNetFile",
                    {"--jobs", "3", "nope"},
                    2,
                    "no file : ./DATA/nope/nope.net\n",
                    ""},
        CommandCase{"DoubleDashReachesANameLikeAnOption",
                    {"--", "--check"},
                    2,
                    "no file : ./DATA/--check/--check.net\n",
                    ""},
        CommandCase{"NameStartingWithADashAfterDoubleDash",
                    {"--", "-x"},
                    2,
                    "no file : ./DATA/-x/-x.net\n",
                    ""},
        CommandCase{"UnknownShortOption",
                    {"-x", "c"},
                    1,
                    "",
                    "velmora: unknown option '-x'\nTry 'velmora --help'.\n"},
        CommandCase{"MisspeltOptionGetsASuggestion",
                    {"--chekc", "c"},
                    1,
                    "",
                    "velmora: unknown option '--chekc' (did you mean '--check'?)\nTry 'velmora "
                    "--help'.\n"},
        CommandCase{"MisspeltOptionWithAValue",
                    {"--topolgy", "mst", "c"},
                    1,
                    "",
                    "velmora: unknown option '--topolgy' (did you mean '--topology'?)\nTry "
                    "'velmora --help'.\n"},
        CommandCase{"OptionEqualsValue", {"--jobs=2", "--topology=star", "c"}, 0, "", ""},
        CommandCase{"EveryValueOfARepeatedOptionIsChecked",
                    {"--jobs", "0x", "--jobs=1", "c"},
                    1,
                    "",
                    "velmora: --jobs takes a whole number from 1 to 1024, not '0x'\nTry "
                    "'velmora --help'.\n"},
        CommandCase{"AlphaWithATenthDecimal",
                    {"--topology", "pd:0.1234567891", "c"},
                    1,
                    "",
                    "velmora: --topology pd:ALPHA takes at most nine decimal places, not "
                    "'pd:0.1234567891'\nTry 'velmora --help'.\n"},
        CommandCase{"RepeatedOptionKeepsTheLastValue",
                    {"--topology", "mst", "--topology=star", "c"},
                    0,
                    "",
                    ""},
        CommandCase{"FlagWithAValue",
                    {"--check=yes", "c"},
                    1,
                    "",
                    "velmora: --check takes no value\nTry 'velmora --help'.\n"},
        CommandCase{"FromDefWithoutLef",
                    {"--from-def", "d.def", "c"},
                    1,
                    "",
                    "velmora: --from-def needs at least one --lef LEF (the cells' library)\nTry "
                    "'velmora --help'.\n"},
        CommandCase{"LefWithoutFromDef",
                    {"--lef", "c.lef", "c"},
                    1,
                    "",
                    "velmora: --lef goes with --from-def, --report and --calibrate only, not with "
                    "the conversion\nTry 'velmora "
                    "--help'.\n"},
        CommandCase{"LayeredReportWithoutItsDesign",
                    {"--report", "--wire-layers", "m3,m2", "--lef", "c.lef", "c"},
                    1,
                    "",
                    "velmora: --report times the wire on its layers with --wire-layers "
                    "HLAYER,VLAYER, --from-def DEF (the design NAME was imported from) and --lef "
                    "LEF, all three\nTry 'velmora --help'.\n"},
        CommandCase{"ReportSinkLoadWithoutLayers",
                    {"--report", "--rc", "1,1", "--sink-load", "1", "c"},
                    1,
                    "",
                    "velmora: --sink-load goes with --report --wire-layers (with --rc, CSINK)\nTry "
                    "'velmora --help'.\n"},
        CommandCase{"CalibrateWithoutItsDesign",
                    {"--calibrate", "out.rc", "--lef", "c.lef", "c"},
                    1,
                    "",
                    "velmora: --calibrate needs the routed design, --from-def DEF, and its "
                    "library, --lef LEF\nTry 'velmora --help'.\n"},
        CommandCase{"TwoImports",
                    {"--from-def", "d", "--from-bookshelf", "a", "c"},
                    1,
                    "",
                    "velmora: --from-bookshelf and --from-def cannot be combined\nTry 'velmora "
                    "--help'.\n"},
        CommandCase{"VerifyWithoutTwoInput",
                    {"--verify", "c"},
                    1,
                    "",
                    "velmora: --verify goes with --two-input only, not with the conversion\nTry "
                    "'velmora --help'.\n"},
        CommandCase{"JobsWithCheck",
                    {"--jobs", "2", "--check", "c"},
                    1,
                    "",
                    "velmora: --jobs goes with the conversion and the imports only, not with "
                    "--check\nTry 'velmora --help'.\n"},
        CommandCase{
            "TwoCommands",
            {"--check", "--two-input", "c"},
            1,
            "",
            "velmora: --two-input and --check cannot be combined\nTry 'velmora --help'.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpShowsUsageFormatsAndExitStatuses) {
    Workspace work;
    const auto result = runVelmora(work.root(), {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Only landmarks of the help text are checked, one for each section that matters, so its
    // wording can change without breaking the test.
    for (const char* part : {"Usage: velmora [--jobs N]", "./DATA/NAME/NAME.net", "Pin <id> sink",
                             "Exit status:", "  2  the conversion failed"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(runVelmora(work.root(), {"-h"}).out, result.out);
}

// Each failure on standard output is reported once, with its real reason.
TEST(CommandLine, FailedWriteToStandardOutputIsAnError) {
    // Each of these writes to standard output in its own way: the version, the message for a
    // missing file, the findings of --check and the result of --two-input.
    const std::vector<std::vector<std::string>> commands = {
        {"--version"}, {"nope"}, {"--check", "c"}, {"--two-input", "n.bench"}};
    for (const auto& arguments : commands) {
        Workspace work;
        work.writeNet("Sink k 1 2\n");
        writeFile(work.root() / "n.bench", "INPUT(a)\nOUTPUT(y)\ny = NOT(a)\n");
        RunOptions full;
        full.standardOutput = (work.root() / "full").string();
        // Character device 1,7 is the one Linux has as /dev/full, where every write fails for lack
        // of space. Making the node needs root, so other users skip the test here, before its
        // second half.
        if (!testing_support::makeCharacterDevice(full.standardOutput, 1, 7)) {
            GTEST_SKIP() << "only root may make a device node";
        }
        auto result = runVelmora(work.root(), arguments, full);
        EXPECT_EQ(result.status, 2) << arguments[0];
        // Only the first line is compared, since a command may add more after it. Without any line
        // feed find gives npos, npos + 1 is 0, and the empty string fails the comparison.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
                  "velmora: standard output: No space left on device\n")
            << arguments[0];
        RunOptions closed;
        // With descriptor 1 closed the reason is a bad descriptor instead of a full device, so a
        // message with one fixed reason would not pass both halves.
        closed.standardOutputClosed = true;
        result = runVelmora(work.root(), arguments, closed);
        EXPECT_EQ(result.status, 2) << arguments[0];
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
                  "velmora: standard output: Bad file descriptor\n")
            << arguments[0];
        // The search starts at the end of the first line, so it finds only a second mention.
        EXPECT_EQ(result.err.find("standard output", result.err.find('\n')), std::string::npos)
            << "reported twice: " << result.err;
    }
}

// An option word after the name is a usage error that touches nothing.
TEST(CommandLine, MisplacedOptionLeavesTheOldTree) {
    // The option stands right after the name or behind another ignored word. A lone "--" counts as
    // an option here too, although before the name it is the mark that ends the options.
    const std::vector<std::vector<std::string>> cases = {
        {"c", "--check"}, {"c", "--jobs", "2"}, {"c", "--"}, {"c", "x", "--verify"}};
    for (const auto& arguments : cases) {
        Workspace work;
        work.writeNet("NET n\n");
        writeFile(work.treePath(), "old tree\n");
        const auto result = runVelmora(work.root(), arguments);
        EXPECT_EQ(result.status, 1) << arguments[1];
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("options go before it"), std::string::npos) << result.err;
        // The name alone would be a valid conversion, so the old content shows that the whole
        // command line is read before any work begins.
        EXPECT_EQ(readFile(work.treePath()), "old tree\n");
        // The full listing is compared, so a temporary file left behind would show as a third
        // name.
        EXPECT_EQ(listDirectory(work.circuitDir()), (std::vector<std::string>{"c.net", "c.tre"}));
    }
}

// Every failure must leave the old tree file as it was and no temporary file.
struct FailureCase {
    const char* name;
    std::string net;
    std::string err;
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedConversion : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedConversion, ReportsAndKeepsOldTree) {
    Workspace work;
    work.writeNet(GetParam().net);
    writeFile(work.treePath(), "old tree\n");
    RunOptions options;
    // A write past this limit fails with "File too large" only if the signal SIGXFSZ is ignored;
    // by default the signal would end the process, and there would be neither a message nor status
    // 2.
    options.fileSizeLimit = GetParam().fileSizeLimit;
    const auto result = runVelmora(work.root(), {"c"}, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(readFile(work.treePath()), "old tree\n");
    EXPECT_EQ(listDirectory(work.circuitDir()), (std::vector<std::string>{"c.net", "c.tre"}));
}

// Each sink makes a tree line of at least 25 bytes, so 200000 of them come to about five million,
// far over the 65536 that the row using this allows. The failure thus comes while the tree is
// being written.
std::string manyPins(int count) {
    std::string net = "NET big\n";
    for (int i = 0; i < count; ++i) net += "Sink k 1.2345 6.789\n";
    return net;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedConversion,
    testing::Values(FailureCase{"CoordinateTooLarge", "NET n\nSource s 1 2\nSink k 1e300 0\n",
                                "velmora: ./DATA/c/c.net:3: coordinate out of range: '1e300'\n"},
                    FailureCase{
                        "CoordinateJustAboveLimit", "\n\nSink k 0 214748.3648\n",
                        "velmora: ./DATA/c/c.net:3: coordinate out of range: '214748.3648'\n"},
                    FailureCase{"CoordinateInfinite", "Source s -inf 0\n",
                                "velmora: ./DATA/c/c.net:1: coordinate out of range: '-inf'\n"},
                    FailureCase{"CoordinateNan", "Sink k 0 nan\n",
                                "velmora: ./DATA/c/c.net:1: coordinate out of range: 'nan'\n"},
                    FailureCase{"LineNumbersCountCrLfLines", "NET n\r\n\r\nSink k 1E10 0\r\n",
                                "velmora: ./DATA/c/c.net:3: coordinate out of range: '1E10'\n"},
                    FailureCase{"FullDisk", manyPins(200000),
                                "velmora: ./DATA/c/c.tre: File too large\n", 64 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailedConversion, DirectoryInPlaceOfTreeFile) {
    Workspace work;
    work.writeNet("NET n\n");
    // A directory cannot be replaced by a file, so the run has to refuse it, leave it in place and
    // put no temporary file beside it.
    fs::create_directories(work.treePath());
    const auto result = runVelmora(work.root(), {"c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: not a regular file, FIFO or character device\n");
    EXPECT_TRUE(fs::is_directory(work.treePath()));
    EXPECT_EQ(listDirectory(work.circuitDir()), (std::vector<std::string>{"c.net", "c.tre"}));
}

TEST(FailedConversion, DirectoryInPlaceOfNetFile) {
    Workspace work;
    // On Linux a directory can be opened for reading and fails only at the read. It must be
    // reported with that reason on standard error, not as "no file" on standard output.
    fs::create_directories(work.netPath());
    const auto result = runVelmora(work.root(), {"c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmora: ./DATA/c/c.net: Is a directory\n");
    // The listing holds no c.tre, so no empty or partial tree was made before the input proved
    // unreadable.
    EXPECT_EQ(listDirectory(work.circuitDir()), (std::vector<std::string>{"c.net"}));
}

}  // namespace
