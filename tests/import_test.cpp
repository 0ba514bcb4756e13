// --from-def and --from-bookshelf, run as a user runs them: the binary on the
// small hand-worked design in examples/design and on the public placed design.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "net/coordinate.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

const fs::path kDesigns = fs::path(VELMORA_EXAMPLES) / "design";

// A copy of the small design in a fresh working directory.
class DesignWorkspace {
  public:
    DesignWorkspace() {
        for (const char* file :
             {"small.def", "small.lef", "small.aux", "small.nodes", "small.nets", "small.pl"}) {
            fs::copy_file(kDesigns / file, root() / file);
        }
    }
    const fs::path& root() const { return dir_.path(); }
    fs::path net() const { return root() / "DATA" / "c" / "c.net"; }
    fs::path tree() const { return root() / "DATA" / "c" / "c.tre"; }
    std::vector<std::string> fromDef() const {
        return {"--from-def", "small.def", "--lef", "small.lef", "c"};
    }

  private:
    TempDir dir_;
};

struct PinLine {
    std::string type;
    long long x;
    long long y;
};

// The Pin lines of a tree file, net by net.
std::vector<std::vector<PinLine>> treePins(const std::string& tree) {
    std::vector<std::vector<PinLine>> nets;
    std::istringstream in(tree);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, number, type;
        words >> keyword;
        if (keyword == "TREE") nets.emplace_back();
        if (keyword != "Pin") continue;
        PinLine pin;
        words >> number >> pin.type >> pin.x >> pin.y;
        nets.back().push_back(pin);
    }
    return nets;
}

// Worked out by hand from small.lef and small.def (see the comments there):
// a BUF is 4 by 2 microns placed at (10, 20); its pin Y is the box of two
// rectangles, centre (3.3, 0.5); its pin A has centre (1, 1).
const std::vector<std::vector<PinLine>> kSmallDesignPins = {
    // all_y: Y under N, S, FN, FS, W, E, FW, FE; the first driver is the source.
    {{"source", 133000, 205000},
     {"sink", 107000, 215000},
     {"sink", 107000, 205000},
     {"sink", 133000, 215000},
     {"sink", 115000, 233000},
     {"sink", 105000, 207000},
     {"sink", 105000, 233000},
     {"sink", 115000, 207000}},
    // n1: the input pin in1 (placed at (5, 0), shape centre (0, 0.2)) drives.
    {{"source", 50000, 2000}, {"sink", 110000, 210000}},
    // n2: SHIFTED's tristate Z (polygon centre (-0.5, 0) + ORIGIN (1, 0.5))
    // drives; the output pin out1 turned E about (30, 10) is a sink.
    {{"source", 5000, 5000}, {"sink", 302000, 100000}},
    // nodrv: no driver, the first pin is the source.
    {{"source", 130000, 210000}, {"sink", 130000, 210000}},
    // mixed: its power pin is left out.
    {{"source", 110000, 230000}},
    // core_id_i\[0\]: s1 placed FS at (1, 0).
    {{"source", 15000, 5000}, {"sink", 110000, 210000}},
    // awk: 584.5935 microns, whose plain decimal reads as 5845934.
    {{"source", 5845935, 5845935},
     {"sink", 110000, 210000},
     {"sink", 110000, 210000},
     {"sink", 110000, 230000}},
    // neg: turned S about a negative point: (-584.5935, -0.0015).
    {{"source", -5845935, -15}},
};

bool operator==(const PinLine& a, const PinLine& b) {
    return a.type == b.type && a.x == b.x && a.y == b.y;
}

void PrintTo(const PinLine& pin, std::ostream* os) {
    *os << pin.type << " " << pin.x << " " << pin.y;
}

TEST(ImportDef, SmallDesignGivesTheHandWorkedPositions) {
    DesignWorkspace work;
    const auto result = runVelmora(work.root(), work.fromDef());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "velmora: small.def: read 8 nets with 22 pins; 2 nets without a driver (first pin "
              "taken as the source: nodrv, mixed); 1 net with more than one driver (the first is "
              "the source)\n");
    EXPECT_EQ(treePins(readFile(work.tree())), kSmallDesignPins);

    const std::string net = readFile(work.net());
    for (const char* line :
         {"NET core_id_i\\[0\\]\nSource s1/Z 1.5 0.5\nSink b_FS/A 11 21\nENDNET\n",
          "NET n1\nSource PIN/in1 5 0.2\nSink b_N/A 11 21\nENDNET\n",
          "Source PIN/neg -584.59355 -0.0015\n"}) {
        EXPECT_NE(net.find(line), std::string::npos) << line;
    }
    for (const char* absent : {"VDD", "onlypower"}) {
        EXPECT_EQ(net.find(absent), std::string::npos) << absent;
    }
    // The net file is one that the checker finds nothing in.
    const auto check = runVelmora(work.root(), {"--check", "c"});
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(ImportBookshelf, SameDesignGivesTheSameTree) {
    DesignWorkspace work;
    const auto result = runVelmora(work.root(), {"--from-bookshelf", "small.aux", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(treePins(readFile(work.tree())), kSmallDesignPins);
    EXPECT_NE(readFile(work.net()).find("NET n2\nSource s0 0.5 0.5\nSink out1 30.2 10\n"),
              std::string::npos);
}

// Every topology and every number of threads works on an imported design.
TEST(ImportDef, TopologiesAndJobs) {
    DesignWorkspace work;
    ASSERT_EQ(runVelmora(work.root(), work.fromDef()).status, 0);
    const std::string star = readFile(work.tree());
    for (const char* topology : {"mst", "steiner", "pd:0.5"}) {
        auto arguments = work.fromDef();
        arguments.insert(arguments.begin(), {"--jobs=2", "--topology", topology});
        const auto result = runVelmora(work.root(), arguments);
        EXPECT_EQ(result.status, 0) << topology << result.err;
        EXPECT_EQ(treePins(readFile(work.tree())).size(), kSmallDesignPins.size());
    }
    auto arguments = work.fromDef();
    arguments.insert(arguments.begin(), {"--jobs", "3"});
    ASSERT_EQ(runVelmora(work.root(), arguments).status, 0);
    EXPECT_EQ(readFile(work.tree()), star);
}

// Written coordinates: the conversion's own reading gives the exact tree
// value, and the decimal lies within one tree unit of the exact position.
TEST(ImportDef, NetFileCoordinatesReadBackExactly) {
    DesignWorkspace work;
    std::string def = readFile(work.root() / "small.def");
    std::string pins = "PINS 2000 ;\n";
    std::string nets = "NETS 2000 ;\n";
    // Database units at 2000 a micron: every position k/2000 micron, many of
    // whose plain decimals land one unit low.
    for (int k = 0; k < 2000; ++k) {
        const long long dbu = 1169000LL + 7 * k;
        std::string name = std::to_string(k);
        name.insert(name.begin(), 'p');
        pins += "- " + name + " + DIRECTION INPUT + PLACED ( " + std::to_string(dbu) + " -" +
                std::to_string(dbu) + " ) N ;\n";
        nets += "- " + name + " ( PIN " + name + " ) ;\n";
    }
    def = def.substr(0, def.find("PINS 5")) + pins + "END PINS\n" + nets + "END NETS\nEND DESIGN\n";
    writeFile(work.root() / "small.def", def);
    ASSERT_EQ(runVelmora(work.root(), work.fromDef()).status, 0);

    std::istringstream net(readFile(work.net()));
    const auto tree = treePins(readFile(work.tree()));
    std::string keyword, name, x, y;
    int k = 0;
    int nudged = 0;
    while (net >> keyword) {
        if (keyword != "Source") continue;
        net >> name >> x >> y;
        const long long dbu = 1169000LL + 7 * k;
        const long long exact = dbu * 5;  // tree units: dbu / 2000 * 10000
        EXPECT_EQ(tree[k][0].x, exact) << x;
        EXPECT_EQ(tree[k][0].y, -exact) << y;
        EXPECT_LT(std::fabs(std::stod(x) * 10000 - exact), 1.0) << x;
        EXPECT_EQ(static_cast<long long>(std::trunc(parseReal(x) * 10000.0)), exact) << x;
        nudged += x.size() - x.find('.') == 6;  // five decimal places
        ++k;
    }
    EXPECT_EQ(k, 2000);
    EXPECT_GT(nudged, 0);  // the case the rule is for did occur
}

struct BadDesign {
    const char* name;
    const char* file;  // "small.def" or "small.lef"
    const char* from;  // text replaced in that file
    const char* to;
    const char* atLine;  // the error is at the line holding this text (after the change)
    const char* reason;
};

void PrintTo(const BadDesign& c, std::ostream* os) {
    *os << c.name;
}

class BadDesignInput : public testing::TestWithParam<BadDesign> {};

// Every fault is named at its line, and both old files stay as they were.
TEST_P(BadDesignInput, IsRefusedAtItsLineAndBothOldFilesStand) {
    const BadDesign& c = GetParam();
    DesignWorkspace work;
    const fs::path changed = work.root() / c.file;
    std::string text = readFile(changed);
    const auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    writeFile(changed, text);
    writeFile(work.net(), "old net\n");
    writeFile(work.tree(), "old tree\n");

    const auto result = runVelmora(work.root(), work.fromDef());
    EXPECT_EQ(result.status, 2);
    const auto marker = text.find(c.atLine);
    ASSERT_NE(marker, std::string::npos) << c.atLine;
    std::string where = c.file;
    where.append(":").append(
        std::to_string(1 + std::count(text.begin(), text.begin() + marker, '\n')));
    EXPECT_EQ(result.err, "velmora: " + where + ": " + c.reason + "\n");
    EXPECT_EQ(readFile(work.net()), "old net\n");
    EXPECT_EQ(readFile(work.tree()), "old tree\n");
    EXPECT_EQ(listDirectory(work.net().parent_path()),
              (std::vector<std::string>{"c.net", "c.tre"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadDesignInput,
    testing::Values(
        BadDesign{"UnplacedComponentThatANetUses", "small.def", "- s0 SHIFTED + PLACED ( 0 0 ) N ;",
                  "- s0 SHIFTED + UNPLACED ;", "- s0 SHIFTED",
                  "component s0 is not placed, but net connections use it (line 48)"},
        BadDesign{"MissingSemicolonAfterAnUnknownNetItem", "small.def",
                  "( PIN in1 ) + USE SIGNAL ;", "( PIN in1 ) + USE SIGNAL", "- n2 (",
                  "missing ';' before '-' (net n1 does not end)"},
        BadDesign{"MissingSemicolonAfterAnUnknownComponentItem", "small.def", "+ WEIGHT 2 ;",
                  "+ WEIGHT 2", "- b_FS BUF",
                  "missing ';' before '-' (component b_FN does not end)"},
        BadDesign{"MissingSemicolonBeforeEnd", "small.def", "( PIN neg ) ;",
                  "( PIN neg ) + USE SIGNAL", "END NETS",
                  "missing ';' before 'END' (net neg does not end)"},
        BadDesign{"ComponentPlacedTwice", "small.def", "( 20000 40000 ) FS ;",
                  "( 20000 40000 ) FS + FIXED ( 0 0 ) N ;", "- b_FS BUF",
                  "component b_FS is placed twice"},
        BadDesign{"QuotedComponentName", "small.def", "- s0 SHIFTED", "- \"s 0\" SHIFTED",
                  "- \"s 0\" SHIFTED",
                  "the component name \"s 0\" is a quoted string: names are never quoted"},
        BadDesign{"QuotedPinNameInANet", "small.def", "( b_N A ) ( PIN in1 )",
                  "( b_N \"A\" ) ( PIN in1 )", "- n1 (",
                  "the pin name \"A\" is a quoted string: names are never quoted"},
        BadDesign{"ControlCharacterInANetName", "small.def", "- nodrv (",
                  "- no\x01"
                  "drv (",
                  "drv (", "the net name 'no\\x01drv' holds a control character"},
        BadDesign{"LefGivenAsTheDef", "small.def", "DESIGN small ;", "MACRO small ;", "MACRO small",
                  "'MACRO' at the top level: this looks like a LEF file, not a DEF (give LEF files "
                  "with --lef)"},
        BadDesign{"LefWithItsUnitsGivenAsTheDef", "small.def", "UNITS DISTANCE MICRONS 2000 ;",
                  "UNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS", "DATABASE MICRONS",
                  "'UNITS DATABASE': this looks like a LEF file, not a DEF (give LEF files with "
                  "--lef)"},
        BadDesign{"DefGivenAsTheLef", "small.lef", "END LIBRARY", "COMPONENTS 1 ;", "COMPONENTS 1",
                  "'COMPONENTS' at the top level: this looks like a DEF file, not a LEF (give the "
                  "DEF with --from-def)"},
        BadDesign{"UnknownMacro", "small.def", "- s0 SHIFTED", "- s0 NOPE", "- s0 NOPE",
                  "component s0: unknown macro NOPE (not in any LEF)"},
        BadDesign{"UnplacedPinThatANetUses", "small.def", "+ PLACED ( 10000 0 ) N ;", ";", "- n1 (",
                  "pin in1 is not placed"},
        BadDesign{"UnknownComponent", "small.def", "( b_S A ) ( b_FN A )", "( b_S A ) ( b_XX A )",
                  "- nodrv", "unknown component b_XX (not in COMPONENTS)"},
        BadDesign{"UnknownPinOfAMacro", "small.def", "( b_S A ) ( b_FN A )", "( b_S A ) ( b_FN Q )",
                  "- nodrv", "unknown pin Q of component b_FN (macro BUF)"},
        BadDesign{"UnknownTopLevelPin", "small.def", "( PIN neg )", "( PIN nope )", "( PIN nope )",
                  "unknown pin nope (not in PINS)"},
        BadDesign{"NotANumber", "small.def", "PLACED ( 2000 0 ) FS", "PLACED ( 2e3 0 ) FS", "2e3",
                  "'2e3' is not a number (in component placement)"},
        BadDesign{"NoEndDesign", "small.def", "END DESIGN", "", "END NETS",
                  "file ends without 'END DESIGN'"},
        BadDesign{"UnclosedSection", "small.def", "END NETS\n\nEND DESIGN\n", "", "( PIN neg )",
                  "file ends inside NETS (no 'END NETS')"},
        BadDesign{"UnclosedStatement", "small.def", "( PIN neg ) ;\nEND NETS\n\nEND DESIGN\n",
                  "( PIN neg )\n", "( PIN neg )", "file ends inside NETS (no 'END NETS')"},
        BadDesign{"DuplicateComponent", "small.def", "- s1 SHIFTED", "- s0 SHIFTED",
                  "- s0 SHIFTED + PROP", "component s0 is defined twice"},
        BadDesign{"BeyondTheTreeFile", "small.def", "PLACED ( 1169187 1169187 )",
                  "PLACED ( 429496729600 0 )", "( PIN awk )",
                  "pin PIN/awk lies beyond what the tree file can hold (over 214748.3647 microns "
                  "from the origin)"},
        BadDesign{"LefNotANumber", "small.lef", "SIZE 4 BY 2", "SIZE 4 BY two", "SIZE 4 BY two",
                  "'two' is not a number (in SIZE)"},
        BadDesign{"LefUnclosedMacro", "small.lef", "END SHIFTED\n\nEND LIBRARY\n", "", "END Z",
                  "file ends inside MACRO SHIFTED (no 'END SHIFTED')"},
        BadDesign{"LefUnclosedString", "small.lef", "not the end\" ;", "not the end ;",
                  "LEF58_NOTE", "file ends inside a quoted string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportDef, MissingFilesAndTwiceDefinedMacrosAreNamed) {
    DesignWorkspace work;
    auto result = runVelmora(work.root(), {"--from-def", "small.def", "--lef", "no.lef", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: no.lef: cannot open: No such file or directory\n");
    result = runVelmora(work.root(), {"--from-def", "no.def", "--lef", "small.lef", "c"});
    EXPECT_EQ(result.err, "velmora: no.def: cannot open: No such file or directory\n");
    result = runVelmora(work.root(), {"--from-bookshelf", "small.nodes", "c"});
    EXPECT_EQ(result.err, "velmora: small.nodes: names no .nodes file\n");
    result = runVelmora(work.root(), {"--from-bookshelf", "small.def", "c"});
    EXPECT_EQ(result.err,
              "velmora: small.def:1: 'VERSION': this looks like a DEF file, not a Bookshelf .aux "
              "(read it with --from-def)\n");
    result = runVelmora(work.root(), {"--from-def", "small.aux", "--lef", "small.lef", "c"});
    EXPECT_EQ(result.err,
              "velmora: small.aux:1: this looks like a Bookshelf .aux file, not a DEF (read it "
              "with --from-bookshelf)\n");
    EXPECT_FALSE(fs::exists(work.tree()));
    // A failed import of a new NAME leaves no folder behind.
    EXPECT_FALSE(fs::exists(work.root() / "DATA"));
}

// A macro defined again keeps its first definition: said once per file when
// the definitions differ, not at all when they agree.
TEST(ImportDef, MacroDefinedAgainKeepsTheFirst) {
    DesignWorkspace work;
    ASSERT_EQ(runVelmora(work.root(), work.fromDef()).status, 0);
    const std::string tree = readFile(work.tree());
    auto result = runVelmora(
        work.root(), {"--from-def", "small.def", "--lef", "small.lef", "--lef=small.lef", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    std::string other = readFile(work.root() / "small.lef");
    other = other.substr(other.find("MACRO BUF"));
    other.replace(other.find("SIZE 4 BY 2"), 11, "SIZE 8 BY 2");
    writeFile(work.root() / "other.lef", "MACRO X\n  SIZE 1 BY 1 ;\nEND X\n" + other);
    result = runVelmora(
        work.root(), {"--from-def", "small.def", "--lef", "small.lef", "--lef", "other.lef", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
              "velmora: other.lef:4: warning: defines 1 macro again with other contents, the "
              "first kept (the first: BUF)\n");
    EXPECT_EQ(readFile(work.tree()), tree);
}

// Without the DEF's UNITS the LEF's database unit holds; without either, no import.
TEST(ImportDef, UnitsFromTheLefOrNone) {
    DesignWorkspace work;
    std::string def = readFile(work.root() / "small.def");
    def.erase(def.find("UNITS DISTANCE MICRONS 2000 ;"), 29);
    writeFile(work.root() / "small.def", def);
    ASSERT_EQ(runVelmora(work.root(), work.fromDef()).status, 0);
    EXPECT_NE(readFile(work.net()).find("Source PIN/in1 10 0.4\n"), std::string::npos);

    std::string lef = readFile(work.root() / "small.lef");
    lef.erase(lef.find("DATABASE MICRONS 1000 ;"), 23);
    writeFile(work.root() / "small.lef", lef);
    const auto result = runVelmora(work.root(), work.fromDef());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: small.def:44: no UNITS: the DEF has no 'UNITS DISTANCE MICRONS' and no "
              "LEF has 'UNITS DATABASE MICRONS'\n");
}

// The tree file cannot be written: the new net file is not put in place either.
TEST(ImportDef, NetFileIsReplacedOnlyWithTheTree) {
    DesignWorkspace work;
    writeFile(work.net(), "old net\n");
    fs::create_directory(work.tree());
    const auto result = runVelmora(work.root(), work.fromDef());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: not a regular file, FIFO or character device\n");
    EXPECT_EQ(readFile(work.net()), "old net\n");
    EXPECT_EQ(listDirectory(work.net().parent_path()),
              (std::vector<std::string>{"c.net", "c.tre"}));
}

TEST(ImportBookshelf, FaultsAreNamedAtTheirLine) {
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* err;
    };
    for (const Case& c : std::vector<Case>{
             {"small.nets", "  b_N I : -1 0\n", "  b_Q I : -1 0\n",
              "velmora: small.nets:15: unknown node b_Q (not in the .nodes file)\n"},
             {"small.pl", "s1 1 0 : FS\n", "",
              "velmora: small.nets:27: node s1 is not placed (not in the .pl file)\n"},
             {"small.pl", "s1 1 0 : FS", "s1 1 zero : FS",
              "velmora: small.pl:12: 'zero' is not a number (the node's y)\n"},
             {"small.nets", "  neg O : 0.0 0.0\n", "",
              "velmora: small.nets:33: file ends inside a net (1 pins missing)\n"},
         }) {
        DesignWorkspace work;
        std::string text = readFile(work.root() / c.file);
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        writeFile(work.root() / c.file, text);
        const auto result = runVelmora(work.root(), {"--from-bookshelf", "small.aux", "c"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(fs::exists(work.tree()));
    }
}

// A signal during the import removes both temporary files and keeps both old
// files: the DEF is a FIFO that the test holds open, half written.
TEST(ImportDef, SignalRemovesBothTemporaryFiles) {
    DesignWorkspace work;
    writeFile(work.net(), "old net\n");
    writeFile(work.tree(), "old tree\n");
    const fs::path fifo = work.root() / "fifo.def";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing_support::Child child(work.root(),
                                 {"--from-def", "fifo.def", "--lef", "small.lef", "c"});
    const int writer = ::open(fifo.c_str(), O_WRONLY);  // waits for velmora to open it
    ASSERT_GE(writer, 0);
    const std::string half = "VERSION 5.8 ;\nUNITS DISTANCE MICRONS 2000 ;\nCOMPONENTS 1 ;\n";
    ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    EXPECT_EQ(listDirectory(work.net().parent_path()).size(), 4u);  // two temporary files
    ::kill(child.pid(), SIGTERM);
    const auto result = child.wait();
    ::close(writer);
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    EXPECT_EQ(readFile(work.net()), "old net\n");
    EXPECT_EQ(readFile(work.tree()), "old tree\n");
    EXPECT_EQ(listDirectory(work.net().parent_path()),
              (std::vector<std::string>{"c.net", "c.tre"}));
}

// The public placed design: every pin exact, inside the die, one source a net.
TEST(ImportDef, PublicDesign) {
    const fs::path designs = fs::path(VELMORA_EXAMPLES) / "public-design";
    TempDir dir;
    const auto result =
        runVelmora(dir.path(), {"--from-def", (designs / "ispd18_test1.input.def").string(),
                                "--lef", (designs / "ispd18_test1.input.lef").string(), "t1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find(": read 3153 nets with 17203 pins"), std::string::npos) << result.err;
    EXPECT_EQ(runVelmora(dir.path(), {"--check", "t1"}).status, 0);
    const auto nets = treePins(readFile(dir.path() / "DATA" / "t1" / "t1.tre"));
    EXPECT_EQ(nets.size(), 3153u);
    for (const auto& net : nets) {
        EXPECT_EQ(std::count_if(net.begin(), net.end(),
                                [](const PinLine& p) { return p.type == "source"; }),
                  1);
        for (const PinLine& pin : net) {
            // DIEAREA ( 0 0 ) ( 390800 383040 ) at 2000 units a micron.
            EXPECT_TRUE(pin.x >= 0 && pin.x <= 1954000 && pin.y >= 0 && pin.y <= 1915200);
        }
    }
    // inst2540 is an INVX2 at (119200, 95760) turned FS; its Y is the box
    // 0.465..0.535 by 0.54..0.71 (a commented-out rectangle does not count).
    const std::string net = readFile(dir.path() / "DATA" / "t1" / "t1.net");
    EXPECT_NE(net.find("Source inst2540/Y 60.1 48.965\n"), std::string::npos);
}

}  // namespace

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Keywords and keyword values in any letter case give the same design;
// names keep theirs.
TEST(ImportDef, KeywordsInAnyCase) {
    DesignWorkspace work;
    ASSERT_EQ(runVelmora(work.root(), work.fromDef()).status, 0);
    const std::string tree = readFile(work.tree());
    std::string def = readFile(work.root() / "small.def");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"COMPONENTS", "Components"},
             {"PLACED", "placed"},
             {"END NETS", "End Nets"},
             {"DIRECTION INPUT", "direction Input"},
             {"USE POWER", "use power"},
             {") FS", ") fs"},
             {"( PIN", "( pin"},
             {"UNITS DISTANCE MICRONS", "Units distance microns"}}) {
        replaceAll(def, from, to);
    }
    writeFile(work.root() / "small.def", def);
    std::string lef = readFile(work.root() / "small.lef");
    for (const auto& [from, to] :
         std::vector<std::pair<std::string, std::string>>{{"MACRO", "Macro"},
                                                          {"DIRECTION OUTPUT", "Direction output"},
                                                          {"PORT", "Port"},
                                                          {"RECT", "rect"},
                                                          {"END LIBRARY", "end library"},
                                                          {"LAYER", "Layer"}}) {
        replaceAll(lef, from, to);
    }
    writeFile(work.root() / "small.lef", lef);
    const auto result = runVelmora(work.root(), work.fromDef());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.tree()), tree);
}

// Counts a section declares are compared with what it holds, and never size
// memory; components no net uses may go unplaced; old .pl lines without an
// orientation are read as N. Each is one warning, and the import goes on.
TEST(ImportDef, WarningsAndTheImportGoesOn) {
    DesignWorkspace work;
    std::string def = readFile(work.root() / "small.def");
    def.replace(def.find("COMPONENTS 10 ;"), 15, "COMPONENTS 999999999999 ;");
    def.replace(def.find("END COMPONENTS"), 14,
                "- lonely BUF ;\n- idle BUF + UNPLACED ;\nEND COMPONENTS");
    writeFile(work.root() / "small.def", def);
    auto result = runVelmora(work.root(), work.fromDef());
    ASSERT_EQ(result.status, 0) << result.err;
    // The count sized nothing: a few MiB (the sanitized binary's own 46 more),
    // where reserving for it took half a gigabyte.
    EXPECT_LT(result.peakMemoryKiB, 96 * 1024);
    EXPECT_EQ(result.err.substr(0, result.err.rfind("velmora: small.def: read")),
              "velmora: small.def:17: warning: COMPONENTS declares 999999999999 and holds 12\n"
              "velmora: small.def:28: warning: 2 components are not placed and no net uses "
              "them, skipped (the first: lonely)\n");
    EXPECT_EQ(treePins(readFile(work.tree())), kSmallDesignPins);

    std::string pl = readFile(work.root() / "small.pl");
    replaceAll(pl, " : N\n", "\n");
    writeFile(work.root() / "small.pl", pl);
    result = runVelmora(work.root(), {"--from-bookshelf", "small.aux", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
              "velmora: small.pl:3: warning: 2 lines have no ': ORIENT', read as N (the first is "
              "this one)\n");
    EXPECT_EQ(treePins(readFile(work.tree())), kSmallDesignPins);
}

// A technology LEF may write its database unit as "1000.0".
TEST(ImportDef, DatabaseUnitsWithADecimalPoint) {
    DesignWorkspace work;
    std::string def = readFile(work.root() / "small.def");
    def.replace(def.find("UNITS DISTANCE MICRONS 2000 ;"), 29, "UNITS DISTANCE MICRONS 2000.0 ;");
    writeFile(work.root() / "small.def", def);
    const auto result = runVelmora(work.root(), work.fromDef());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(treePins(readFile(work.tree())), kSmallDesignPins);
}

std::string gzip(const fs::path& dir, const std::string& file) {
    const std::string command = "cd '" + dir.string() + "' && gzip -kf " + file;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file + ".gz";
}

// Compressed DEF, LEF and net files are read as they are; a cut one is an
// error, never a partial tree, and so is a binary file.
TEST(ImportDef, GzipFilesAndBinaryFiles) {
    DesignWorkspace work;
    ASSERT_EQ(runVelmora(work.root(), work.fromDef()).status, 0);
    const std::string tree = readFile(work.tree());
    const std::string def = gzip(work.root(), "small.def");
    const std::string lef = gzip(work.root(), "small.lef");
    auto result = runVelmora(work.root(), {"--from-def", def, "--lef", lef, "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.tree()), tree);
    // Two members one after another, as `cat a.gz b.gz` makes them.
    const std::string whole = readFile(work.root() / def);
    std::string text = readFile(work.root() / "small.def");
    writeFile(work.root() / "first.def", text.substr(0, 500));
    writeFile(work.root() / "second.def", text.substr(500));
    writeFile(work.root() / "two.def.gz",
              readFile(work.root() / gzip(work.root(), "first.def")) +
                  readFile(work.root() / gzip(work.root(), "second.def")));
    result = runVelmora(work.root(), {"--from-def", "two.def.gz", "--lef", lef, "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.tree()), tree);
    // The net file itself, compressed, through --input.
    gzip(work.root() / "DATA" / "c", "c.net");
    result = runVelmora(work.root(), {"--input", "DATA/c/c.net.gz", "--output", "gz.tre", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.root() / "gz.tre"), tree);
    // Zeros after the last member (tape padding) read as gzip reads them;
    // anything else after them is not gzip data.
    const std::string net = readFile(work.root() / "DATA" / "c" / "c.net.gz");
    writeFile(work.root() / "padded.net.gz", net + std::string(700, '\0'));
    result = runVelmora(work.root(), {"--input", "padded.net.gz", "--output", "gz.tre", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.root() / "gz.tre"), tree);
    writeFile(work.root() / "garbage.net.gz", net + std::string(7, '\0') + "x");
    result = runVelmora(work.root(), {"--input", "garbage.net.gz", "--output", "gz.tre", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: garbage.net.gz: bytes after the gzip data that are not a gzip member\n");
    EXPECT_EQ(readFile(work.root() / "gz.tre"), tree);
    writeFile(work.root() / "padded.def.gz", whole + std::string(700, '\0'));
    result = runVelmora(work.root(), {"--from-def", "padded.def.gz", "--lef", lef, "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(work.tree()), tree);
    // One rule for every input: a plain net file named .gz is refused too.
    writeFile(work.root() / "plain.net.gz", readFile(work.net()));
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--input", "plain.net.gz", "--output", "-", "c"},
                                               {"--check", "--input", "plain.net.gz", "c"}}) {
        result = runVelmora(work.root(), arguments);
        EXPECT_EQ(result.status, 2) << arguments[0];
        EXPECT_EQ(result.err,
                  "velmora: plain.net.gz: not a gzip file, although its name ends in .gz\n")
            << arguments[0];
    }

    writeFile(work.net(), "old net\n");
    writeFile(work.tree(), "old tree\n");
    writeFile(work.root() / "cut.def.gz", whole.substr(0, whole.size() / 2));
    result = runVelmora(work.root(), {"--from-def", "cut.def.gz", "--lef", lef, "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: cut.def.gz: cut gzip file: it ends inside compressed data\n");
    // Cut in its trailer only, the text whole: still a cut file, DEF and LEF.
    const std::string wholeLef = readFile(work.root() / lef);
    for (const std::size_t cut : {1u, 4u, 8u, 9u}) {
        writeFile(work.root() / "tail.def.gz", whole.substr(0, whole.size() - cut));
        writeFile(work.root() / "tail.lef.gz", wholeLef.substr(0, wholeLef.size() - cut));
        for (const auto& [file, arguments] :
             std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"tail.def.gz", {"--from-def", "tail.def.gz", "--lef", lef, "c"}},
                 {"tail.lef.gz", {"--from-def", def, "--lef", "tail.lef.gz", "c"}}}) {
            result = runVelmora(work.root(), arguments);
            EXPECT_EQ(result.status, 2) << file << " " << cut;
            EXPECT_EQ(result.err,
                      "velmora: " + file + ": cut gzip file: it ends inside compressed data\n")
                << cut;
        }
    }
    EXPECT_EQ(readFile(work.tree()), "old tree\n");
    writeFile(work.root() / "plain.def.gz", text);
    result = runVelmora(work.root(), {"--from-def", "plain.def.gz", "--lef", lef, "c"});
    EXPECT_EQ(result.err,
              "velmora: plain.def.gz: not a gzip file, although its name ends in .gz\n");
    writeFile(work.root() / "binary.def", text.substr(0, 100) + std::string("\0\x01\xff", 3));
    result = runVelmora(work.root(), {"--from-def", "binary.def", "--lef", lef, "c"});
    EXPECT_EQ(result.err, "velmora: binary.def: not a text file (NUL byte at offset 100)\n");
    EXPECT_EQ(readFile(work.net()), "old net\n");
    EXPECT_EQ(readFile(work.tree()), "old tree\n");
    EXPECT_EQ(listDirectory(work.net().parent_path()),
              (std::vector<std::string>{"c.net", "c.net.gz", "c.tre"}));
}

}  // namespace
