// SPEF: the names and nodes of the writer, the command line of --spef, and
// the real timing analyser (`sta`, Debian's opensta) reading what velmora
// writes, its wire capacitances and wire delays held to velmora's report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "spef/spef_names.h"
#include "spef/spef_writer.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::tsvRows;
using testing_support::writeFile;

namespace {

const fs::path kDesigns = fs::path(VELMORA_EXAMPLES) / "design";
const fs::path kStaData = fs::path(VELMORA_TEST_DATA) / "sta";

// The LEF text of a technology: its head, ROUTING layers and CUT layers.
const std::string kLefHead = "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n";
std::string routingLayer(const std::string& name, const char* direction, const std::string& body) {
    return "LAYER " + name + "\n  TYPE ROUTING ;\n  DIRECTION " + direction + " ;\n" + body +
           "END " + name + "\n";
}
std::string cutLayer(const std::string& name, const std::string& ohms) {
    return "LAYER " + name + "\n  TYPE CUT ;\n" +
           (ohms.empty() ? std::string() : "  RESISTANCE " + ohms + " ;\n") + "END " + name + "\n";
}

TEST(SpefName, KeepsEscapesHierarchyAndBusBitsAndEscapesTheRest) {
    const std::vector<std::tuple<std::string, SpefNameRole, std::optional<std::string>>> cases = {
        {"n1", SpefNameRole::net, "n1"},
        {"core_id_i\\[0\\]", SpefNameRole::net, "core_id_i\\[0\\]"},
        {"dpath.a_lt_b$in0\\[0\\]", SpefNameRole::net, "dpath.a_lt_b\\$in0\\[0\\]"},
        {"u1/u2/net[3]", SpefNameRole::net, "u1\\/u2\\/net[3]"},
        {"a:b", SpefNameRole::net, "a\\:b"},
        {"x-y#z", SpefNameRole::net, "x\\-y\\#z"},
        {"a|b_c.d", SpefNameRole::net, "a|b_c.d"},
        // Only a trailing [digits] is a bus bit; an instance has none.
        {"m[1]x", SpefNameRole::net, "m\\[1\\]x"},
        {"m[1][2]", SpefNameRole::net, "m\\[1\\][2]"},
        {"m[x]", SpefNameRole::net, "m\\[x\\]"},
        {"[3]", SpefNameRole::net, "\\[3\\]"},
        {"m\\\\[3]", SpefNameRole::net, "m\\\\[3]"},
        {"u_reg[3]", SpefNameRole::instance, "u_reg\\[3\\]"},
        // What no analyser reads back as the same name.
        {"n\xc3\xa9t", SpefNameRole::net, std::nullopt},
        {"a b", SpefNameRole::net, std::nullopt},
        {"a\tb", SpefNameRole::instance, std::nullopt},
        {"del\x7f", SpefNameRole::net, std::nullopt},
    };
    for (const auto& [name, role, spef] : cases) EXPECT_EQ(spefName(name, role), spef) << name;
    EXPECT_EQ(spefQuoted("q\"x\\y"), "q\\\"x\\\\y");
}

// A net of a source, a branch point and three sinks, two at one place: each
// node its own *CAP line, one resistor an edge, 0 ohms between the pins at
// one place, horizontal and vertical wire apart.
TEST(SpefNet, NodesCapacitancesAndResistors) {
    NamedTree net;
    net.name = "n$1";
    // Tree units: 10000 to a net-file unit.
    net.nodes = {{1, TreeNode::Type::source, 0, 0, 0, 0},
                 {2, TreeNode::Type::sink, 20000, 10000, -1, 0},
                 {3, TreeNode::Type::sink, 0, 30000, -1, 0},
                 {4, TreeNode::Type::sink, 0, 30000, 3, 0},
                 {-1, TreeNode::Type::steiner, 0, 10000, 1, 0}};
    net.pinNames = {"PIN/in", "u1/A", "u2/B", "PIN/out"};
    net.pinNodes = {0, 1, 2, 3};
    OutputBuffer out(OutputBuffer::kInMemory);
    const WireValues wire = WireValues::plain(2, 0.5, 4, 0.25);  // horizontal R, C; vertical R, C
    ASSERT_FALSE(writeSpefNet(out, net, wire));
    EXPECT_EQ(out.contents(),
              "*D_NET n\\$1 1.75\n\n"
              "*CONN\n*P in I\n*I u1:A I\n*I u2:B I\n*P out O\n\n"
              "*CAP\n1 in 0.125\n2 u1:A 0.5\n3 u2:B 0.25\n4 out 0\n5 n\\$1:1 0.875\n\n"
              "*RES\n1 n\\$1:1 u1:A 4\n2 n\\$1:1 u2:B 8\n3 u2:B out 0\n4 in n\\$1:1 4\n*END\n\n");
    // C: 0.25 for the unit of vertical wire from the source to the branch
    // point, 1 for the two horizontal units to u1:A, 0.5 for the two vertical
    // ones to u2:B; R: 4, 2 times 2, 4 times 2.
}

TEST(SpefNet, PinNamedTwiceAndSinglePinNets) {
    NamedTree net;
    net.name = "n";
    net.nodes = {{1, TreeNode::Type::source, 0, 0, 0, 0}, {2, TreeNode::Type::sink, 5, 0, 1, 0}};
    net.pinNames = {"u/A", "u/A"};
    net.pinNodes = {0, 1};
    OutputBuffer out(OutputBuffer::kInMemory);
    const auto fault = writeSpefNet(out, net, WireValues::plain(1, 1, 1, 1));
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("names the pin u:A twice"), std::string::npos) << *fault;
    net.nodes.pop_back();
    net.pinNames.pop_back();
    net.pinNodes.pop_back();
    EXPECT_FALSE(writeSpefNet(out, net, WireValues::plain(1, 1, 1, 1)));
    EXPECT_EQ(out.contents(), "");  // a net of one pin has no wire
}

class DesignWorkspace {
  public:
    DesignWorkspace() {
        for (const char* file : {"small.def", "small.lef"})
            fs::copy_file(kDesigns / file, root() / file);
    }
    const fs::path& root() const { return dir_.path(); }

  private:
    TempDir dir_;
};

// The header, in the order an analyser demands, and the same trees for every
// topology and number of threads; with SOURCE_DATE_EPOCH, the same bytes.
TEST(SpefCommand, HeaderAndEveryConversion) {
    DesignWorkspace work;
    ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", "0", 1), 0);
    auto result = runVelmora(work.root(), {"--from-def", "small.def", "--lef", "small.lef",
                                           "--spef", "c.spef", "--rc", "2,0.2", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string spef = readFile(work.root() / "c.spef");
    EXPECT_EQ(spef.substr(0, spef.find("*D_NET")),
              "*SPEF \"IEEE 1481-1998\"\n*DESIGN \"small\"\n*DATE \"Thu Jan 01 00:00:00 1970\"\n"
              "*VENDOR \"velmora\"\n*PROGRAM \"velmora\"\n*VERSION \"" VELMORA_VERSION
              "\"\n"
              "*DESIGN_FLOW \"PIN_CAP NONE\"\n*DIVIDER /\n*DELIMITER :\n*BUS_DELIMITER [ ]\n"
              "*T_UNIT 1 PS\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n*L_UNIT 1 HENRY\n\n");
    // Nets of two pins or more, in the net file's order.
    std::vector<std::string> nets;
    std::istringstream lines(spef);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("*D_NET ", 0) == 0) nets.push_back(line.substr(7, line.rfind(' ') - 7));
    }
    EXPECT_EQ(nets,
              (std::vector<std::string>{"all_y", "n1", "n2", "nodrv", "core_id_i\\[0\\]", "awk"}));
    // The import takes *CONN directions from the LEF and DEF pins: all_y's
    // drivers are all outputs, nodrv's first pin (its Source) an input.
    EXPECT_NE(spef.find("*CONN\n*I b_N:Y O\n*I b_S:Y O\n"), std::string::npos);
    EXPECT_NE(spef.find("*CONN\n*I b_S:A I\n*I b_FN:A I\n"), std::string::npos);
    // The conversion, which has the net file alone, takes each pin's role
    // (a Source drives) and names the design NAME: otherwise the same file,
    // at any --jobs. (The import names it after the DEF's DESIGN.)
    const auto byRole = [](std::string text) {
        text.replace(text.find("*DESIGN \"small\""), 15, "*DESIGN \"c\"");
        for (const std::string pin :
             {"b_S:Y", "b_FN:Y", "b_FS:Y", "b_W:Y", "b_E:Y", "b_FW:Y", "b_FE:Y"}) {
            const auto at = text.find("*I " + pin + " O\n");
            if (at != std::string::npos) text[at + 4 + pin.size()] = 'I';
        }
        const auto nodrv = text.find("*I b_S:A I\n");
        if (nodrv != std::string::npos) text[nodrv + 9] = 'O';
        return text;
    };
    for (const char* jobs : {"1", "3"}) {
        result =
            runVelmora(work.root(), {"--jobs", jobs, "--spef", "again.spef", "--rc", "2,0.2", "c"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(readFile(work.root() / "again.spef"), byRole(spef));
    }
    result =
        runVelmora(work.root(), {"--topology", "steiner", "--spef", "-", "--rc", "2,0.2", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 200), byRole(spef).substr(0, 200));
    ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST(SpefCommand, UsageErrorsAndFailuresKeepTheOldFiles) {
    DesignWorkspace work;
    ASSERT_EQ(
        runVelmora(work.root(), {"--from-def", "small.def", "--lef", "small.lef", "c"}).status, 0);
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--spef", "c.spef", "c"},
             {"--spef", "c.spef", "--wire-layers", "M1,M2", "c"},
             {"--spef", "c.spef", "--rc", "2,x", "c"},
             {"--spef", "c.spef", "--rc", "2,0.2", "--output", "-", "c"},
             {"--spef", "c.spef", "--rc", "2,0.2", "--input", "-", "c"},
             {"--check", "--spef", "c.spef", "--rc", "2,0.2", "c"},
             {"--from-def", "small.def", "--lef", "small.lef", "--spef", "c.spef", "--wire-layers",
              "M1", "c"}}) {
        const auto result = runVelmora(work.root(), arguments);
        EXPECT_EQ(result.status, 1) << arguments[2] << " " << result.err;
    }
    writeFile(work.root() / "c.spef", "old spef\n");
    const std::string tree = readFile(work.root() / "DATA" / "c" / "c.tre");
    // A layer without wire values (small.lef's M1 has none) leaves every file.
    auto result = runVelmora(work.root(), {"--from-def", "small.def", "--lef", "small.lef",
                                           "--spef", "c.spef", "--wire-layers", "M1,M1", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: --wire-layers M1: the LAYER has no WIDTH, RESISTANCE RPERSQ and "
              "CAPACITANCE CPERSQDIST (give its values with --layer-rc FILE: 'routing M1 "
              "R_OHM_PER_UM C_FF_PER_UM')\n");
    // A SPEF that cannot be written leaves the old tree.
    result = runVelmora(work.root(), {"--topology", "mst", "--spef", "no/such/folder/c.spef",
                                      "--rc", "2,0.2", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(readFile(work.root() / "DATA" / "c" / "c.tre"), tree);
    EXPECT_EQ(readFile(work.root() / "c.spef"), "old spef\n");
    EXPECT_EQ(listDirectory(work.root() / "DATA" / "c"),
              (std::vector<std::string>{"c.net", "c.tre"}));
    // A net file whose pins the tree does not have: refused, nothing replaced.
    writeFile(work.root() / "other.net", "NET all_y\nSource x 0 0\nENDNET\n");
    result = runVelmora(work.root(), {"--report", "--sinks", "--input", "DATA/c/c.tre", "c"});
    EXPECT_EQ(result.status, 0) << result.err;
    writeFile(work.root() / "DATA" / "c" / "c.net", "NET all_y\nSource x 0 0\nENDNET\n");
    result = runVelmora(work.root(), {"--report", "--sinks", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("do not pair"), std::string::npos) << result.err;
}

// --wire-layers takes each layer's values from the LEF (Nangate45's metal3
// and metal2 here), with the coupling to neighbouring wires, and says them.
TEST(SpefCommand, WireLayersFromTheLef) {
    const fs::path nangate = fs::path(VELMORA_EXAMPLES) / "public-design" / "Nangate45.lef";
    DesignWorkspace work;
    // What the import says of the wire, with a layer file of `layers` (none
    // where empty).
    const auto said = [&](const std::string& layers) {
        std::vector<std::string> import = {"--from-def",    "small.def",      "--lef",  "small.lef",
                                           "--lef",         nangate.string(), "--spef", "c.spef",
                                           "--wire-layers", "metal3,metal2"};
        if (!layers.empty()) {
            writeFile(work.root() / "layers.rc", layers);
            import.insert(import.end(), {"--layer-rc", "layers.rc"});
        }
        import.push_back("c");
        const auto result = runVelmora(work.root(), import);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.err;
    };
    // metal3: R 0.25 / 0.07 ohm; C 1.11 (2.7745e-05 * 0.07 + 2 * 2.5157e-05) *
    // 1000 fF = 1.11 * 0.05225615, and where both neighbouring tracks are
    // taken 2 * 1.28 * 8.854e-3 * 3.9 * 0.14 / (0.14 - 0.07) of coupling.
    // metal2: 1.11 (4.0896e-05 * 0.07 + 2 * 2.5157e-05) * 1000 = 1.11 *
    // 0.05317672, and 2 * 1.28 * 8.854e-3 * 3.9 * 0.14 / 0.12.
    std::string err = said("");
    EXPECT_NE(err.find("velmora: --wire-layers: wire per micron: horizontal metal3 R "
                       "3.57142857 ohm, C 0.0580043265 fF and 0.176796672 fF where other "
                       "nets' wire takes both neighbouring tracks; vertical metal2 R "
                       "3.57142857 ohm, C 0.0590261592 fF and 0.103131392 fF where other "
                       "nets' wire takes both neighbouring tracks\n"),
              std::string::npos)
        << err;
    // A layer file's values win; its constants change the model's.
    err = said(
        "# values of my own\nrouting metal3 2 0.1\ncoupling 0   # no neighbours\n"
        "permittivity 2.5\ncut via1 5\n");
    EXPECT_NE(err.find("horizontal metal3 R 2 ohm, C 0.1 fF; vertical metal2 R 3.57142857 "
                       "ohm, C 0.0590261592 fF\n"),
              std::string::npos)
        << err;
    // A routing line's C is the whole capacitance (a calibration of old wrote
    // it so) unless the file also gives the coupling's factor.
    err = said("routing metal3 2 0.1\nrouting metal2 3 0.2\n");
    EXPECT_NE(err.find("wire per micron: horizontal metal3 R 2 ohm, C 0.1 fF; vertical "
                       "metal2 R 3 ohm, C 0.2 fF\n"),
              std::string::npos)
        << err;
}

// The lines of net `name`'s *RES section in `spef`.
std::vector<std::string> resistorsOf(const std::string& spef, const std::string& name) {
    std::vector<std::string> lines;
    const auto at = spef.find("*D_NET " + name + " ");
    if (at == std::string::npos) return lines;
    std::istringstream text(spef.substr(spef.find("*RES\n", at) + 5));
    for (std::string line; std::getline(text, line) && line != "*END";) lines.push_back(line);
    return lines;
}

// Vias, worked by hand on Nangate45 (5 ohm a cut on via1 and via2): a cell's
// output on metal1 reaches the horizontal wire on metal3 through via1 and
// via2, bends down to metal2 through via2, and a port on metal3 is reached
// from metal2 through via2. Two ports on metal3 joined by a horizontal wire
// need no via at all.
TEST(SpefCommand, ViasFromPinLayersAndAtBends) {
    const fs::path nangate = fs::path(VELMORA_EXAMPLES) / "public-design" / "Nangate45.lef";
    TempDir dir;
    writeFile(dir.path() / "v.def",
              "VERSION 5.8 ;\nDESIGN v ;\nUNITS DISTANCE MICRONS 2000 ;\nCOMPONENTS 1 ;\n"
              "- u1 BUF_X1 + PLACED ( 0 0 ) N ;\nEND COMPONENTS\nPINS 3 ;\n"
              "- out + NET n + DIRECTION OUTPUT + LAYER metal3 ( -70 -70 ) ( 70 70 ) + PLACED ( "
              "20000 9000 ) N ;\n"
              "- a + NET h + DIRECTION INPUT + LAYER metal3 ( -70 -70 ) ( 70 70 ) + PLACED ( 0 "
              "30000 ) N ;\n"
              "- b + NET h + DIRECTION OUTPUT + LAYER metal3 ( -70 -70 ) ( 70 70 ) + PLACED ( "
              "20000 30000 ) N ;\nEND PINS\n"
              "NETS 2 ;\n- n ( u1 Z ) ( PIN out ) ;\n- h ( PIN a ) ( PIN b ) ;\nEND NETS\n"
              "END DESIGN\n");
    // The LEF's capacitance as it stands, without coupling: the delays by hand.
    writeFile(dir.path() / "plain.rc", "ground-scale 1\ncoupling 0\n");
    const auto result = runVelmora(
        dir.path(), {"--from-def", "v.def", "--lef", nangate.string(), "--spef", "v.spef",
                     "--wire-layers", "metal3,metal2", "--layer-rc", "plain.rc", "v"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("velmora: --wire-layers: vias: from metal1 to metal3 10 ohm, to "
                              "metal2 5 ohm; at a bend 5 ohm\n"),
              std::string::npos)
        << result.err;
    const std::string spef = readFile(dir.path() / "v.spef");
    // Z's centre is (0.465, 0.715) microns; out is at (10, 4.5): 9.535 of
    // horizontal wire at 0.25 / 0.07 ohm a micron, 3.785 of vertical.
    EXPECT_EQ(resistorsOf(spef, "n"),
              (std::vector<std::string>{"1 u1:Z n:1 10", "2 n:1 n:2 34.0535714286", "3 n:2 n:3 5",
                                        "4 out n:4 5", "5 n:3 n:4 13.5178571429"}))
        << spef;
    // 10 microns on metal3 between two pins on metal3.
    EXPECT_EQ(resistorsOf(spef, "h"), (std::vector<std::string>{"1 a b 35.7142857143"})) << spef;
    // The delays the file gives, by hand: the sink's 5 ohm via carries its
    // 1.5 fF; each part of the wire carries its far half and all below it.
    const auto compare = runVelmora(dir.path(), {"--compare-spef", "v.spef", "--sinks",
                                                 "--sink-load", "1.5", "--net", "n", "v.spef"});
    ASSERT_EQ(compare.status, 0) << compare.err;
    const double cH = 0.05225615 * 9.535, cV = 0.05317672 * 3.785, load = 1.5;
    const double below3 = cV / 2 + cV / 2 + load;  // n:3, n:4, out
    const double below2 = cH / 2 + below3;
    const double elmore = (10 * (cH + cV + load) + 34.0535714286 * below2 + 5 * below3 +
                           13.5178571429 * (cV / 2 + load) + 5 * load) *
                          1e-3;
    const auto rows = compare.out.substr(compare.out.find('\n') + 1);
    EXPECT_NEAR(std::stod(rows.substr(rows.rfind('\t') + 1)), elmore, 1e-6 * elmore) << rows;
    // The report on the same layers gives that delay; the sink on the
    // wire's layer of net h has no via: 35.71 ohm times half the wire and
    // its load.
    const auto report =
        runVelmora(dir.path(), {"--report", "--sinks", "--from-def", "v.def", "--lef",
                                nangate.string(), "--wire-layers", "metal3,metal2", "--layer-rc",
                                "plain.rc", "--sink-load", "1.5", "v"});
    ASSERT_EQ(report.status, 0) << report.err;
    const auto sinks = testing_support::tsvRows(report.out);
    ASSERT_EQ(sinks.size(), 3u) << report.out;
    EXPECT_EQ(sinks[1][1], "PIN/out");
    EXPECT_NEAR(std::stod(sinks[1][3]), elmore, 1e-6 * elmore) << report.out;
    const double cWire = 0.05225615 * 10;
    EXPECT_NEAR(std::stod(sinks[2][3]), 35.7142857143 * (cWire / 2 + load) * 1e-3, 1e-8)
        << report.out;
}

// A cut between the wire's layers without a RESISTANCE takes the default,
// said with the layer file's line that gives it; with that line, its value.
TEST(SpefCommand, ACutWithoutAResistanceTakesTheDefaultAndSaysSo) {
    DesignWorkspace work;
    const std::string wire =
        "  WIDTH 0.1 ;\n  RESISTANCE RPERSQ 0.1 ;\n  CAPACITANCE CPERSQDIST 1e-4 ;\n";
    writeFile(work.root() / "tech.lef", kLefHead + routingLayer("M1", "HORIZONTAL", wire) +
                                            cutLayer("V1", "") +
                                            routingLayer("M2", "VERTICAL", wire) + "END LIBRARY\n");
    std::vector<std::string> arguments = {"--from-def",    "small.def", "--lef",  "tech.lef",
                                          "--lef",         "small.lef", "--spef", "c.spef",
                                          "--wire-layers", "M1,M2",     "c"};
    auto result = runVelmora(work.root(), arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("velmora: --wire-layers: CUT layer V1 has no RESISTANCE: 5 ohm a cut "
                              "assumed (give its value with --layer-rc FILE: 'cut V1 "
                              "R_OHM_PER_CUT')\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("at a bend 5 ohm"), std::string::npos) << result.err;
    writeFile(work.root() / "cut.rc", "cut V1 2\n");
    arguments.insert(arguments.end() - 1, {"--layer-rc", "cut.rc"});
    result = runVelmora(work.root(), arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("vias: from M1 to M1 0 ohm, to M2 2 ohm; at a bend 2 ohm"),
              std::string::npos)
        << result.err;
    // A VIA on the cut that gives a RESISTANCE gives the cut's.
    std::string tech = readFile(work.root() / "tech.lef");
    tech.insert(tech.find("END LIBRARY"),
                "VIA v1 DEFAULT\n  RESISTANCE 3 ;\n  LAYER M1 ;\n    RECT -0.1 -0.1 0.1 0.1 ;\n"
                "  LAYER V1 ;\n    RECT -0.05 -0.05 0.05 0.05 ;\n  LAYER M2 ;\n"
                "    RECT -0.1 -0.1 0.1 0.1 ;\nEND v1\n");
    writeFile(work.root() / "tech.lef", tech);
    arguments.erase(arguments.end() - 3, arguments.end() - 1);  // no --layer-rc
    result = runVelmora(work.root(), arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("vias: from M1 to M1 0 ohm, to M2 3 ohm; at a bend 3 ohm"),
              std::string::npos)
        << result.err;
}

// A LEF lacking several values names them all in one run, with the layer
// file's lines that give them (a cut without one takes the default).
TEST(SpefCommand, EveryMissingValueIsNamedInOneRun) {
    DesignWorkspace work;
    writeFile(
        work.root() / "tech.lef",
        kLefHead + routingLayer("M0", "VERTICAL", "") + cutLayer("V0", "") +
            routingLayer("M1", "HORIZONTAL", "  WIDTH 0.1 ;\n") + cutLayer("V1", "") +
            routingLayer("M2", "VERTICAL", "  WIDTH 0.1 ;\n  CAPACITANCE CPERSQDIST 1e-4 ;\n") +
            "END LIBRARY\n");
    const auto result =
        runVelmora(work.root(), {"--from-def", "small.def", "--lef", "tech.lef", "--lef",
                                 "small.lef", "--spef", "c.spef", "--wire-layers", "M1,M2", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: --wire-layers M1,M2: LAYER M1 has no RESISTANCE RPERSQ and CAPACITANCE "
              "CPERSQDIST; LAYER M2 has no RESISTANCE RPERSQ (give them with --layer-rc FILE: "
              "'routing M1 R_OHM_PER_UM C_FF_PER_UM', 'routing M2 R_OHM_PER_UM C_FF_PER_UM')\n");
    EXPECT_FALSE(fs::exists(work.root() / "c.spef"));
}

// A layer whose LEF gives its geometry but no RPERSQ or CPERSQDIST: R from
// copper's resistivity over its section, C from its width, thickness and
// height over the substrate, each said as assumed.
TEST(SpefCommand, TheGeometryGivesWhatTheLefLacks) {
    DesignWorkspace work;
    writeFile(
        work.root() / "tech.lef",
        kLefHead +
            routingLayer("M1", "HORIZONTAL", "  WIDTH 0.1 ;\n  THICKNESS 0.2 ;\n  HEIGHT 0.3 ;\n") +
            cutLayer("V1", "2") +
            routingLayer("M2", "VERTICAL",
                         "  WIDTH 0.1 ;\n  RESISTANCE RPERSQ 0.1 ;\n"
                         "  CAPACITANCE CPERSQDIST 1e-4 ;\n  EDGECAPACITANCE 0 ;\n") +
            "END LIBRARY\n");
    const auto result =
        runVelmora(work.root(), {"--from-def", "small.def", "--lef", "tech.lef", "--lef",
                                 "small.lef", "--spef", "c.spef", "--wire-layers", "M1,M2", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    const double r = 0.0225 / (0.1 * 0.2);
    // The geometry's, times the model's 1.11 on capacitance to the substrate.
    const double c = 1.11 * 8.854e-3 * 3.9 * (1.15 * 0.1 / 0.3 + 2.80 * std::pow(0.2 / 0.3, 0.222));
    const auto said = result.err.find("horizontal M1 R ");
    ASSERT_NE(said, std::string::npos) << result.err;
    EXPECT_NEAR(std::stod(result.err.substr(said + 16)), r, 1e-8 * r) << result.err;
    const auto capacitance = result.err.find(" C ", said);
    EXPECT_NEAR(std::stod(result.err.substr(capacitance + 3)), c, 1e-8 * c) << result.err;
    EXPECT_NE(result.err.find("LAYER M1 has no RESISTANCE RPERSQ: 0.0225 ohm um (copper)"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("LAYER M1 has no CAPACITANCE CPERSQDIST: its WIDTH, THICKNESS and "
                              "HEIGHT"),
              std::string::npos)
        << result.err;
}

// --spef with --from-def and no wire values: the lowest horizontal and
// vertical routing layers above the pins' layer carry the wire, said; a LEF
// without such a pair names the options that give the values.
TEST(SpefCommand, AnImportWithoutWireValuesTakesTheLowestLayersAboveThePins) {
    DesignWorkspace work;
    const std::string wire =
        "  WIDTH 0.1 ;\n  RESISTANCE RPERSQ 0.1 ;\n  CAPACITANCE CPERSQDIST 1e-4 ;\n"
        "  EDGECAPACITANCE 0 ;\n";
    const std::string lower =
        kLefHead + routingLayer("M1", "HORIZONTAL", wire) + cutLayer("V1", "2");
    writeFile(work.root() / "tech.lef",
              lower + routingLayer("M2", "VERTICAL", wire) + cutLayer("V2", "2") +
                  routingLayer("M3", "HORIZONTAL", wire) + "END LIBRARY\n");
    const std::vector<std::string> import = {"--from-def", "small.def", "--lef",
                                             "tech.lef",   "--lef",     "small.lef",
                                             "--spef",     "c.spef",    "c"};
    auto result = runVelmora(work.root(), import);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("velmora: --wire-layers: none given: the lowest routing layers "
                              "above the pins', M3 (horizontal) and M2 (vertical), carry the wire"),
              std::string::npos)
        << result.err;
    EXPECT_NE(readFile(work.root() / "c.spef").find("*D_NET "), std::string::npos);
    writeFile(work.root() / "tech.lef", lower + "END LIBRARY\n");
    result = runVelmora(work.root(), import);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("velmora: --spef: the LEF has no HORIZONTAL and VERTICAL routing "
                              "layers above the pins' layer"),
              std::string::npos)
        << result.err;
}

// The layered report times the nets as the SPEF does, the coupling to the
// other nets' wire included: each sink's delay the same.
TEST(SpefCommand, TheLayeredReportCountsTheCouplingAsTheSpefDoes) {
    const fs::path nangate = fs::path(VELMORA_EXAMPLES) / "public-design" / "Nangate45.lef";
    DesignWorkspace work;
    const std::vector<std::string> design = {
        "--from-def",     "small.def",     "--lef",         "small.lef",   "--lef",
        nangate.string(), "--wire-layers", "metal3,metal2", "--sink-load", "1.5"};
    std::vector<std::string> import = {"--from-def",    "small.def",      "--lef",  "small.lef",
                                       "--lef",         nangate.string(), "--spef", "c.spef",
                                       "--wire-layers", "metal3,metal2",  "c"};
    ASSERT_EQ(runVelmora(work.root(), import).status, 0);
    std::vector<std::string> report = {"--report", "--sinks"};
    report.insert(report.end(), design.begin(), design.end());
    report.push_back("c");
    const auto reported = runVelmora(work.root(), report);
    ASSERT_EQ(reported.status, 0) << reported.err;
    const auto compared = runVelmora(
        work.root(), {"--compare-spef", "c.spef", "--sinks", "--sink-load", "1.5", "c.spef"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    std::map<std::string, double> fromSpef;
    for (const auto& row : testing_support::tsvRows(compared.out)) {
        if (row.size() == 4 && row[0] != "net") fromSpef[row[0] + " " + row[1]] = std::stod(row[2]);
    }
    std::size_t checked = 0;
    for (const auto& row : testing_support::tsvRows(reported.out)) {
        if (row.size() != 4 || row[0] == "net") continue;
        // The report names a pin INSTANCE/PIN, the SPEF INSTANCE:PIN.
        std::string pin = row[1];
        if (pin.rfind("PIN/", 0) == 0) {
            pin = pin.substr(4);
        } else {
            pin[pin.rfind('/')] = ':';
        }
        // A net without a driver has no sinks in the SPEF's eyes.
        const auto found = fromSpef.find(row[0] + " " + pin);
        if (found == fromSpef.end()) continue;
        EXPECT_NEAR(std::stod(row[3]), found->second, 1e-6 * found->second) << row[0] << " " << pin;
        ++checked;
    }
    EXPECT_GT(checked, 5u) << reported.out;
}

// A LEF capacitance far from what the layer's geometry gives (a CPERSQDIST
// alone, no EDGECAPACITANCE, on a thick narrow wire) gives way to the
// geometry's, with the height of a plate of that CPERSQDIST, and says so;
// one within a factor of 2 of it is taken as it stands.
TEST(SpefCommand, AnImplausibleLefCapacitanceGivesWayToTheGeometry) {
    DesignWorkspace work;
    const std::string plate =
        "  WIDTH 0.28 ;\n  THICKNESS 0.54 ;\n  RESISTANCE RPERSQ 0.09 ;\n"
        "  CAPACITANCE CPERSQDIST 3.94e-5 ;\n";
    const auto run = [&](const std::string& edge) {
        writeFile(work.root() / "tech.lef",
                  kLefHead + routingLayer("M1", "HORIZONTAL", plate + edge) + cutLayer("V1", "2") +
                      routingLayer("M2", "VERTICAL", plate + edge) + "END LIBRARY\n");
        return runVelmora(work.root(),
                          {"--from-def", "small.def", "--lef", "tech.lef", "--lef", "small.lef",
                           "--spef", "c.spef", "--wire-layers", "M1,M2", "c"});
    };
    const auto capacitanceSaid = [](const std::string& err) {
        const auto said = err.find("horizontal M1 R ");
        return said == std::string::npos ? -1.0 : std::stod(err.substr(err.find(" C ", said) + 3));
    };
    const double epsilon = 8.854e-3 * 3.9;
    const double given = 3.94e-5 * 0.28 * 1000;
    const double height = epsilon / (3.94e-5 * 1000);
    const double geometry =
        epsilon * (1.15 * 0.28 / height + 2.80 * std::pow(0.54 / height, 0.222));
    auto result = run("");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("LAYER M1's CAPACITANCE gives 0.011032 fF a micron to the "
                              "substrate, its geometry "),
              std::string::npos)
        << result.err;
    EXPECT_NEAR(capacitanceSaid(result.err), 1.11 * geometry, 1e-8) << result.err;
    // With an EDGECAPACITANCE the LEF's is within a factor of 2: taken.
    result = run("  EDGECAPACITANCE 4e-5 ;\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("the geometry's taken"), std::string::npos) << result.err;
    EXPECT_NEAR(capacitanceSaid(result.err), 1.11 * (given + 2 * 4e-5 * 1000), 1e-8) << result.err;
}

// The coupling counts the other nets' wire beside a net: two parallel
// wires 0.28 um apart couple, one alone does not.
TEST(SpefCommand, CouplingCountsTheOtherNetsWireBesideANet) {
    const fs::path nangate = fs::path(VELMORA_EXAMPLES) / "public-design" / "Nangate45.lef";
    TempDir dir;
    const auto port = [](const std::string& name, const std::string& net, int x, int y) {
        return "- " + name + " + NET " + net +
               " + DIRECTION INPUT + LAYER metal3 ( -70 -70 ) ( 70 70 ) + PLACED ( " +
               std::to_string(x) + " " + std::to_string(y) + " ) N ;\n";
    };
    const auto design = [&](bool both) {
        return "VERSION 5.8 ;\nDESIGN p ;\nUNITS DISTANCE MICRONS 2000 ;\nPINS " +
               std::string(both ? "4" : "2") + " ;\n" + port("a1", "n1", 0, 1000) +
               port("b1", "n1", 20000, 1000) +
               (both ? port("a2", "n2", 0, 1560) + port("b2", "n2", 20000, 1560) : "") +
               "END PINS\nNETS " + (both ? "2" : "1") + " ;\n- n1 ( PIN a1 ) ( PIN b1 ) ;\n" +
               (both ? "- n2 ( PIN a2 ) ( PIN b2 ) ;\n" : "") + "END NETS\nEND DESIGN\n";
    };
    // Only the coupling counts.
    writeFile(dir.path() / "coupling.rc", "ground-scale 0\ncoupling 1\n");
    double total[2] = {0, 0};
    for (const bool both : {false, true}) {
        writeFile(dir.path() / "p.def", design(both));
        const auto result = runVelmora(
            dir.path(), {"--from-def", "p.def", "--lef", nangate.string(), "--spef", "p.spef",
                         "--wire-layers", "metal3,metal2", "--layer-rc", "coupling.rc", "p"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string spef = readFile(dir.path() / "p.spef");
        const auto at = spef.find("*D_NET n1 ");
        ASSERT_NE(at, std::string::npos) << spef;
        total[both] = std::stod(spef.substr(at + 10));
    }
    EXPECT_EQ(total[0], 0);
    EXPECT_GT(total[1], 0);
}

// A wire reaches a pin anywhere on its shapes: an edge whose jog in x is
// within its pins' reach (BUF's Y spans 0.6 um, A 1 um) runs straight on the
// vertical layer, without the bend and its vias, its length the same.
TEST(SpefCommand, AnEdgeMeetsItsPinsWhereTheirShapesAre) {
    DesignWorkspace work;
    const std::string wire = "  WIDTH 0.1 ;\n  RESISTANCE RPERSQ 0.1 ;\n  EDGECAPACITANCE 0 ;\n";
    const std::string c1 = "  CAPACITANCE CPERSQDIST 1e-4 ;\n";
    writeFile(work.root() / "tech.lef",
              kLefHead + routingLayer("M1", "HORIZONTAL", wire + c1) + cutLayer("V1", "2") +
                  routingLayer("M2", "VERTICAL", wire + c1) + cutLayer("V2", "3") +
                  routingLayer("M3", "HORIZONTAL", wire + "  CAPACITANCE CPERSQDIST 3e-4 ;\n") +
                  "END LIBRARY\n");
    // u1's Y at (3.3, 0.5), u2's A at (3.8, 21): 0.5 across, 20.5 up.
    writeFile(work.root() / "two.def",
              "VERSION 5.8 ;\nDESIGN two ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 2 ;\n"
              "- u1 BUF + PLACED ( 0 0 ) N ;\n- u2 BUF + PLACED ( 2800 20000 ) N ;\n"
              "END COMPONENTS\nNETS 1 ;\n- n ( u1 Y ) ( u2 A ) ;\nEND NETS\nEND DESIGN\n");
    const auto result =
        runVelmora(work.root(), {"--from-def", "two.def", "--lef", "tech.lef", "--lef", "small.lef",
                                 "--spef", "two.spef", "--wire-layers", "M3,M2", "t"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string spef = readFile(work.root() / "two.spef");
    // All 21 um on M2 at 1.11 * 0.01 fF a micron; the L would have put 0.5 on M3.
    const auto total = spef.find("*D_NET n ");
    ASSERT_NE(total, std::string::npos) << spef;
    EXPECT_NEAR(std::stod(spef.substr(total + 9)), 21 * 1.11 * 0.01, 1e-9) << spef;
    // One via of V1 at each pin, none of V2: resistors of 2 ohm, none of 3.
    EXPECT_EQ(spef.find(" 3\n"), std::string::npos) << spef;
    EXPECT_NE(spef.find(" 2\n"), std::string::npos) << spef;
}

// Beyond the pins' reach, a jog across of up to two tracks of the vertical
// layer (M2's pitch 0.4 um here, M3's 0.2) still runs straight on M2; a
// longer one bends.
TEST(SpefCommand, AShortJogStaysOnTheWiresLayer) {
    DesignWorkspace work;
    const std::string wire =
        "  WIDTH 0.1 ;\n  RESISTANCE RPERSQ 0.1 ;\n  EDGECAPACITANCE 0 ;\n"
        "  CAPACITANCE CPERSQDIST 1e-4 ;\n";
    writeFile(work.root() / "tech.lef",
              kLefHead + routingLayer("M1", "HORIZONTAL", wire) + cutLayer("V1", "2") +
                  routingLayer("M2", "VERTICAL", wire + "  PITCH 0.4 ;\n") + cutLayer("V2", "3") +
                  routingLayer("M3", "HORIZONTAL", wire + "  PITCH 0.2 ;\n") + "END LIBRARY\n");
    // u1's Y at (3.3, 0.5); the pins reach 0.8 um across together, the jog
    // 0.8 more: u2's A 1.4 um across folds, 2.0 um across bends.
    for (const auto& [x, bends] : {std::pair<int, bool>{3700, false}, {4300, true}}) {
        writeFile(work.root() / "two.def",
                  "VERSION 5.8 ;\nDESIGN two ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 2 ;\n"
                  "- u1 BUF + PLACED ( 0 0 ) N ;\n- u2 BUF + PLACED ( " +
                      std::to_string(x) +
                      " 20000 ) N ;\nEND COMPONENTS\nNETS 1 ;\n- n ( u1 Y ) ( u2 A ) ;\nEND "
                      "NETS\nEND DESIGN\n");
        const auto result = runVelmora(
            work.root(), {"--from-def", "two.def", "--lef", "tech.lef", "--lef", "small.lef",
                          "--spef", "two.spef", "--wire-layers", "M3,M2", "t"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string spef = readFile(work.root() / "two.spef");
        // A bend passes V2 (3 ohm); a straight run on M2 passes only V1.
        EXPECT_EQ(spef.find(" 3\n") != std::string::npos, bends) << x << "\n" << spef;
    }
}

// A pin's via through a cut without a value takes the default too, said
// once with every such cut, in the layered report as in the SPEF.
TEST(SpefCommand, APinsViaThroughACutWithoutAValueTakesTheDefault) {
    DesignWorkspace work;
    const std::string wire =
        "  WIDTH 0.1 ;\n  RESISTANCE RPERSQ 0.1 ;\n  CAPACITANCE CPERSQDIST 1e-4 ;\n";
    writeFile(work.root() / "tech.lef",
              kLefHead + routingLayer("M1", "HORIZONTAL", wire) + cutLayer("V1", "") +
                  routingLayer("M2", "VERTICAL", wire) + cutLayer("V2", "2") +
                  routingLayer("M3", "HORIZONTAL", wire) + "END LIBRARY\n");
    const std::vector<std::string> design = {"--from-def", "small.def", "--lef",
                                             "tech.lef",   "--lef",     "small.lef"};
    std::vector<std::string> import = design;
    import.push_back("c");
    ASSERT_EQ(runVelmora(work.root(), import).status, 0);
    std::vector<std::string> report = {"--report"};
    report.insert(report.end(), design.begin(), design.end());
    report.insert(report.end(), {"--wire-layers", "M3,M2", "c"});
    const auto result = runVelmora(work.root(), report);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("velmora: --wire-layers: CUT layer V1 has no RESISTANCE: 5 ohm a cut "
                              "assumed"),
              std::string::npos)
        << result.err;
    // The vias' note starts at the pins' layer: V1 assumed, V2 given.
    EXPECT_NE(result.err.find("vias: from M1 to M3 7 ohm, to M2 5 ohm; at a bend 2 ohm"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("elmore_max\t"), std::string::npos) << result.out;
}

// What --wire-layers refuses, naming the fix; the layer file's faults, each
// at its line. Nothing is written.
TEST(SpefCommand, WireLayersAndLayerFileErrors) {
    const fs::path nangate = fs::path(VELMORA_EXAMPLES) / "public-design" / "Nangate45.lef";
    DesignWorkspace work;
    const auto run = [&](const std::string& layers, const std::string& file) {
        std::vector<std::string> arguments = {
            "--from-def",     "small.def", "--lef",  "small.lef",     "--lef",
            nangate.string(), "--spef",    "c.spef", "--wire-layers", layers};
        if (!file.empty()) {
            writeFile(work.root() / "layers.rc", file);
            arguments.insert(arguments.end(), {"--layer-rc", "layers.rc"});
        }
        arguments.push_back("c");
        return runVelmora(work.root(), arguments);
    };
    for (const auto& [layers, file, error] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"metal2,metal3", "",
              "--wire-layers metal2,metal3: metal2 is VERTICAL and metal3 HORIZONTAL: the "
              "horizontal layer comes first (--wire-layers metal3,metal2)"},
             {"metal3,metal3", "",
              "--wire-layers metal3,metal3: metal3 is HORIZONTAL, and the second layer carries "
              "the vertical wire"},
             {"via1,metal2", "", "--wire-layers via1: a CUT layer: wires run on ROUTING layers"},
             {"metal3,nope", "", "--wire-layers nope: no such LAYER in the LEF files"},
             {"metal3,metal2", "routing metal3 1\n",
              "layers.rc:1: must read 'routing LAYER R_OHM_PER_UM C_FF_PER_UM'"},
             {"metal3,metal2", "\n# fine\nwidth metal3 1\n",
              "layers.rc:3: unknown keyword 'width' (a layer file has routing, cut, coupling, "
              "ground-scale, pin-capacitance, permittivity and via-scale lines)"},
             {"metal3,metal2", "via-scale\n", "layers.rc:1: must read 'via-scale VALUE'"},
             {"metal3,metal2", "routing metal3 -1 0.1\n",
              "layers.rc:1: '-1' is not a finite number of at least 0"},
             {"metal3,metal2", "cut via1 inf\n",
              "layers.rc:1: 'inf' is not a finite number of at least 0"},
             {"metal3,metal2", "routing metal99 1 1\n",
              "layers.rc:1: no LAYER metal99 in the LEF files"},
             {"metal3,metal2", "cut metal2 1\n", "layers.rc:1: LAYER metal2 is not a CUT layer"},
             {"metal3,metal2", "routing via1 1 1\n",
              "layers.rc:1: LAYER via1 is not a ROUTING layer"},
             {"metal3,metal2", "coupling 1 2\n", "layers.rc:1: must read 'coupling VALUE'"},
             {"metal3,metal2", "permittivity 0\n", "layers.rc:1: a permittivity is above 0"},
             // Values that would overflow a net's figures.
             {"metal3,metal2", "coupling 1e308\n",
              "layers.rc:1: '1e308' is beyond the largest coupling value, 1000"},
             {"metal3,metal2", "routing metal3 1e308 0.05\n",
              "layers.rc:1: '1e308' is beyond the largest routing value, 1000000"},
             {"metal3,metal2", "routing metal3 1 1e300\n",
              "layers.rc:1: '1e300' is beyond the largest routing value, 1000000"},
             {"metal3,metal2", "via-scale 1e308\n",
              "layers.rc:1: '1e308' is beyond the largest via-scale value, 1000000"},
             {"metal3,metal2", "ground-scale 1e4\n",
              "layers.rc:1: '1e4' is beyond the largest ground-scale value, 1000"},
             {"metal3,metal2", "pin-capacitance -1\n",
              "layers.rc:1: '-1' is not a finite number of at least 0"},
             {"metal3,metal2", "pin-capacitance 1e7\n",
              "layers.rc:1: '1e7' is beyond the largest pin-capacitance value, 1000000"},
             {"metal3,metal2", "cut via1 1e10\n",
              "layers.rc:1: '1e10' is beyond the largest cut value, 1e+09"}}) {
        const auto result = run(layers, file);
        EXPECT_EQ(result.status, 2) << layers << " " << file;
        EXPECT_EQ(result.err, "velmora: " + error + "\n") << file;
        EXPECT_FALSE(fs::exists(work.root() / "c.spef"));
        EXPECT_FALSE(fs::exists(work.root() / "DATA"));
    }
    // --layer-rc completes --wire-layers: alone it is a usage error.
    EXPECT_EQ(runVelmora(work.root(), {"--from-def", "small.def", "--lef", "small.lef", "--spef",
                                       "c.spef", "--rc", "1,1", "--layer-rc", "x.rc", "c"})
                  .status,
              1);
}

// --- the real analyser ---

bool haveSta() {
    return std::system("command -v sta >/dev/null 2>&1") == 0;
}

// The analyser's data file `name` copied into `dir`, by the name a script
// there uses: the analyser reads no path that holds a space.
std::string staFile(const fs::path& dir, const std::string& name) {
    fs::copy_file(kStaData / name, dir / name, fs::copy_options::overwrite_existing);
    return name;
}

// Runs `sta` on `script` in `dir`; its output, standard error included.
std::string runSta(const fs::path& dir, const std::string& script) {
    writeFile(dir / "run.tcl", script);
    writeFile(dir / "empty", "");
    const std::string command =
        "cd '" + dir.string() + "' && sta -no_init -no_splash -exit run.tcl >sta.out 2>&1 <empty";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readFile(dir / "sta.out");
}

// Calls pin(net, keyword, name) for each Source and Sink line of a net file.
template <class Pin>
void forEachPin(const std::string& netFile, Pin pin) {
    std::istringstream lines(netFile);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, name;
        words >> keyword >> name;
        if (keyword == "NET") current = name;
        if (keyword == "Source" || keyword == "Sink") pin(current, keyword, name);
    }
}

// Each net's Source, from the net file.
std::map<std::string, std::string> sourcesOf(const std::string& net) {
    std::map<std::string, std::string> sources;
    forEachPin(
        net, [&](const std::string& current, const std::string& keyword, const std::string& name) {
            if (keyword == "Source") sources[current] = name;
        });
    return sources;
}

// The analyser keeps capacitances in single precision and sums them node by
// node: its figures agree to about 10^-6, a little worse on large nets.
constexpr double kAnalyserPrecision = 1e-5;

// A pin of the net file as the analyser finds it.
std::string staPin(const std::string& name) {
    if (name.rfind("PIN/", 0) == 0) return "[get_ports {" + name.substr(4) + "}]";
    return "[get_pins {" + name + "}]";
}

// Writes the design's SPEF, has the analyser read it with the library and
// netlist in `lib` and `verilog`, and holds its wire capacitance and wire
// delay (ln 2 times the Elmore delay with simple_rc) to velmora's report,
// for every sink of every net in `nets`. Loads are CSINK on every sink.
void expectAnalyserAgrees(const fs::path& dir, const std::string& circuit, const std::string& lib,
                          const std::string& verilog, const std::vector<std::string>& nets,
                          double r, double c, double load) {
    char rc[96];
    std::snprintf(rc, sizeof rc, "%g,%g,%g", r, c, load);
    const auto sinks = runVelmora(dir, {"--report", "--sinks", "--rc", rc, circuit});
    ASSERT_EQ(sinks.status, 0) << sinks.err;
    const auto perNet = runVelmora(dir, {"--report", "--nets", circuit});
    ASSERT_EQ(perNet.status, 0) << perNet.err;
    const auto sources = sourcesOf(readFile(dir / "DATA" / circuit / (circuit + ".net")));

    std::string script = "read_liberty " + lib + "\nread_verilog " + verilog + "\nlink_design " +
                         circuit + "\nread_spef " + circuit +
                         ".spef\nset_delay_calculator simple_rc\n";
    std::string delays;
    std::map<std::string, double> wirelength;  // by net-file name
    for (const auto& row : tsvRows(perNet.out)) {
        if (row.size() < 4 || row[0] == "net") continue;
        wirelength[row[0]] = std::stod(row[3]);
    }
    std::vector<std::vector<std::string>> checked;
    for (const auto& row : tsvRows(sinks.out)) {
        if (row.size() != 4 || row[0] == "net") continue;
        if (!nets.empty() && std::find(nets.begin(), nets.end(), row[0]) == nets.end()) continue;
        delays += "foreach e [get_timing_edges -from " + staPin(sources.at(row[0])) + " -to " +
                  staPin(row[1]) + "] { puts \"DELAY [get_property $e delay_max_rise]\" }\n";
        checked.push_back(row);
    }
    for (const auto& [net, length] : wirelength) {
        if (!nets.empty() && std::find(nets.begin(), nets.end(), net) == nets.end()) continue;
        if (length == 0) continue;
        // The analyser may show a net under another name (a port's, after an
        // assign): a marker names it.
        script +=
            "puts {WIRE " + net + "}\nreport_net -connections -verbose -digits 8 {" + net + "}\n";
    }
    // The wire capacitances first: a load set on a port hides its net's wire
    // from report_net (not from the delays).
    const std::string out = runSta(
        dir, script + "set_load " + std::to_string(load) + " [all_outputs]\n" + delays + "exit\n");
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;

    std::istringstream lines(out);
    std::size_t next = 0;
    std::string net;
    std::size_t capacitances = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("DELAY ", 0) == 0) {
            ASSERT_LT(next, checked.size());
            const double elmore = std::stod(checked[next][3]);
            const double delay = std::stod(line.substr(6));
            EXPECT_NEAR(delay, std::log(2.0) * elmore, kAnalyserPrecision * elmore + 1e-9)
                << checked[next][0] << " " << checked[next][1];
            ++next;
        } else if (line.rfind("WIRE ", 0) == 0) {
            net = line.substr(5);
        } else if (line.rfind(" Wire capacitance: ", 0) == 0) {
            const double expected = c * wirelength.at(net);
            EXPECT_NEAR(std::stod(line.substr(19)), expected, kAnalyserPrecision * expected) << net;
            ++capacitances;
        }
    }
    EXPECT_EQ(next, checked.size()) << out;
    EXPECT_GT(checked.size(), 0u);
    EXPECT_GT(capacitances, 0u);
}

TEST(Analyser, ReadsTheSmallDesignsSpef) {
    if (!haveSta()) GTEST_SKIP() << "no sta (apt-get install opensta)";
    DesignWorkspace work;
    const auto result =
        runVelmora(work.root(), {"--from-def", "small.def", "--lef", "small.lef", "--topology",
                                 "steiner", "--spef", "c.spef", "--rc", "2,0.2", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    // all_y has eight drivers and nodrv none: the analyser times neither.
    expectAnalyserAgrees(work.root(), "c", staFile(work.root(), "small.lib"),
                         staFile(work.root(), "small.v"), {"n1", "n2", "core_id_i\\[0\\]", "awk"},
                         2, 0.2, 1.5);
    // With the wire's layers and their vias: nodes on two layers joined by
    // the bends' vias, which the analyser reads as it reads any net.
    const fs::path nangate = fs::path(VELMORA_EXAMPLES) / "public-design" / "Nangate45.lef";
    ASSERT_EQ(runVelmora(work.root(), {"--topology", "steiner", "--from-def", "small.def", "--lef",
                                       "small.lef", "--lef", nangate.string(), "--spef",
                                       "layers.spef", "--wire-layers", "metal3,metal2", "c"})
                  .status,
              0);
    const std::string out =
        runSta(work.root(), "read_liberty " + staFile(work.root(), "small.lib") +
                                "\nread_verilog " + staFile(work.root(), "small.v") +
                                "\nlink_design c\nread_spef layers.spef\n"
                                "report_net -connections -verbose -digits 8 awk\nexit\n");
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("Wire capacitance: "), std::string::npos) << out;
}

// Names the analyser must read back as the same names: brackets inside a
// name, a bus bit, an instance with brackets, a design NAME with a quote;
// *CONN directions from the LEF and DEF pins (the undriven net's first pin is
// still an input); a pin a net names twice, written once with a warning.
TEST(Analyser, ReadsNamesAndDirectionsAsTheDesignHasThem) {
    if (!haveSta()) GTEST_SKIP() << "no sta (apt-get install opensta)";
    DesignWorkspace work;
    writeFile(
        work.root() / "names.def",
        "VERSION 5.8 ;\nDESIGN names ;\nUNITS DISTANCE MICRONS 1000 ;\n"
        "COMPONENTS 4 ;\n- u1 BUF + PLACED ( 0 0 ) N ;\n"
        "- u_reg[2] BUF + PLACED ( 10000 0 ) N ;\n- u3 BUF + PLACED ( 20000 0 ) N ;\n"
        "- u4 BUF + PLACED ( 30000 0 ) N ;\nEND COMPONENTS\n"
        "PINS 3 ;\n"
        "- in1 + NET in1 + DIRECTION INPUT + LAYER M1 ( 0 0 ) ( 10 10 ) + PLACED ( 0 5000 ) N ;\n"
        "- out1 + NET out1 + DIRECTION OUTPUT + LAYER M1 ( 0 0 ) ( 10 10 ) + PLACED ( 40000 "
        "5000 ) N ;\n"
        "- out2 + NET floating + DIRECTION OUTPUT + LAYER M1 ( 0 0 ) ( 10 10 ) + PLACED ( "
        "40000 9000 ) N ;\n"
        "END PINS\nNETS 5 ;\n- in1 ( PIN in1 ) ( u1 A ) ;\n"
        "- m[1]x ( u1 Y ) ( u_reg[2] A )\n  ( u_reg[2] A ) ;\n"
        "- bus[3] ( u_reg[2] Y ) ( u3 A ) ;\n- out1 ( u3 Y ) ( PIN out1 ) ;\n"
        "- floating ( u4 A ) ( PIN out2 ) ;\nEND NETS\nEND DESIGN\n");
    const auto result = runVelmora(work.root(), {"--from-def", "names.def", "--lef", "small.lef",
                                                 "--spef", "names.spef", "--rc", "2,0.2", "q\"x"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("velmora: names.def:18: warning: net m[1]x names '( u_reg[2] A )' "
                              "again: each pin written once\n"),
              std::string::npos)
        << result.err;
    const std::string spef = readFile(work.root() / "names.spef");
    EXPECT_NE(spef.find("*DESIGN \"names\"\n"), std::string::npos);  // the DEF's DESIGN
    // The conversion names the design NAME, escaped.
    ASSERT_EQ(runVelmora(work.root(), {"--spef", "q.spef", "--rc", "2,0.2", "q\"x"}).status, 0);
    EXPECT_NE(readFile(work.root() / "q.spef").find("*DESIGN \"q\\\"x\"\n"), std::string::npos);
    EXPECT_NE(spef.find("*D_NET m\\[1\\]x "), std::string::npos) << spef;
    EXPECT_NE(spef.find("*D_NET bus[3] "), std::string::npos) << spef;
    EXPECT_NE(spef.find("*CONN\n*I u4:A I\n*P out2 O\n"), std::string::npos) << spef;
    EXPECT_NE(spef.find("*I u_reg\\[2\\]:A I\n\n"), std::string::npos) << spef;
    writeFile(work.root() / "names.v",
              "module names (in1, out1, out2);\n  input in1;\n  output out1;\n  output out2;\n"
              "  wire \\m[1]x ;\n  wire [3:3] bus;\n  wire floating;\n"
              "  assign out2 = floating;\n"
              "  BUF u1 (.A(in1), .Y(\\m[1]x ));\n  BUF \\u_reg[2]  (.A(\\m[1]x ), .Y(bus[3]));\n"
              "  BUF u3 (.A(bus[3]), .Y(out1));\n  BUF u4 (.A(floating), .Y());\nendmodule\n");
    const std::string out =
        runSta(work.root(), "read_liberty " + staFile(work.root(), "small.lib") +
                                "\nread_verilog names.v\nlink_design names\n"
                                "read_spef names.spef\n"
                                "report_net -connections -verbose -digits 8 {m[1]x}\nexit\n");
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("Wire capacitance:"), std::string::npos) << out;
    EXPECT_EQ(out.find("Wire capacitance: 0"), std::string::npos) << out;
}

// --verilog: the analyser links velmora's netlist of a DEF and reads its
// SPEF without a word: bus ports and nets as vectors, escaped names ("\[",
// ".", "/"), a port on a net of another name, a net joining two ports, a net
// named like its port.
TEST(Analyser, LinksTheDefsVerilogAndReadsItsSpef) {
    if (!haveSta()) GTEST_SKIP() << "no sta (apt-get install opensta)";
    DesignWorkspace work;
    const std::string pin = " + LAYER M1 ( 0 0 ) ( 10 10 ) + PLACED ";
    writeFile(
        work.root() / "buses.def",
        "VERSION 5.8 ;\nDESIGN buses ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 6 ;\n"
        "- u1 BUF + PLACED ( 0 0 ) N ;\n- u2 BUF + PLACED ( 10000 0 ) N ;\n"
        "- u\\[3\\] BUF + PLACED ( 20000 0 ) N ;\n- a.b/c BUF + PLACED ( 30000 0 ) N ;\n"
        "- u5 BUF + PLACED ( 40000 0 ) N ;\n- u6 BUF + PLACED ( 50000 0 ) N ;\nEND COMPONENTS\n"
        "PINS 6 ;\n"
        "- d[0] + NET d[0] + DIRECTION INPUT" +
            pin +
            "( 0 5000 ) N ;\n"
            "- d[1] + NET d[1] + DIRECTION INPUT" +
            pin +
            "( 0 9000 ) N ;\n"
            "- q[0] + NET q0 + DIRECTION OUTPUT" +
            pin +
            "( 60000 5000 ) N ;\n"
            "- q[1] + NET q[1] + DIRECTION OUTPUT" +
            pin +
            "( 60000 9000 ) N ;\n"
            "- thru_in + NET thru + DIRECTION INPUT" +
            pin +
            "( 0 20000 ) N ;\n"
            "- thru_out + NET thru + DIRECTION OUTPUT" +
            pin +
            "( 60000 20000 ) N ;\nEND PINS\n"
            "NETS 8 ;\n- d[0] ( PIN d[0] ) ( u1 A ) ;\n- d[1] ( PIN d[1] ) ( u2 A ) ;\n"
            "- x[0] ( u1 Y ) ( u\\[3\\] A ) ;\n- x[1] ( u2 Y ) ( a.b/c A ) ;\n"
            "- q0 ( u\\[3\\] Y ) ( PIN q[0] ) ;\n- q[1] ( a.b/c Y ) ( PIN q[1] ) ( u5 A ) ;\n"
            "- thru ( PIN thru_in ) ( PIN thru_out ) ;\n- n.1/x ( u5 Y ) ( u6 A ) ;\n"
            "END NETS\nEND DESIGN\n");
    const auto result = runVelmora(
        work.root(), {"--topology", "steiner", "--from-def", "buses.def", "--lef", "small.lef",
                      "--spef", "buses.spef", "--rc", "2,0.2", "--verilog", "buses.v", "b"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string verilog = readFile(work.root() / "buses.v");
    for (const char* line :
         {"module buses (d, q, thru_in, thru_out);\n", "  input [1:0] d;\n", "  output [1:0] q;\n",
          "  wire [1:0] x;\n", "  wire \\n.1/x ;\n", "  assign q[0] = q0;\n",
          "  assign thru = thru_in;\n", "  assign thru_out = thru;\n",
          "  BUF \\u[3]  (.A(x[0]), .Y(q0));\n", "  BUF \\a.b/c  (.A(x[1]), .Y(q[1]));\n"}) {
        EXPECT_NE(verilog.find(line), std::string::npos) << line << verilog;
    }
    EXPECT_NE(readFile(work.root() / "buses.spef").find("*DESIGN \"buses\"\n"), std::string::npos);
    const std::string out =
        runSta(work.root(), "read_liberty " + staFile(work.root(), "small.lib") +
                                "\nread_verilog buses.v\nlink_design buses\n"
                                "read_spef buses.spef\n"
                                "report_net -connections -verbose {n.1\\/x}\n"
                                "exit\n");
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("Wire capacitance:"), std::string::npos) << out;
}

// Every DEF net and instance stays one object for the analyser, spelt alike
// in the netlist and the SPEF: a net named as a port that is on another net,
// names that read alike once unescaped, bus bits that are no bits ("[01]",
// ten digits, a bit beside a scalar of its base), Verilog keywords, a name
// that starts with '*', and a cell's bus pins, linked with a Liberty bus.
TEST(Analyser, EveryNetAndInstanceIsOneObject) {
    if (!haveSta()) GTEST_SKIP() << "no sta (apt-get install opensta)";
    DesignWorkspace work;
    const std::string port = " + LAYER M1 ( 0 0 ) ( 10 10 ) + PLACED ";
    const std::vector<std::pair<std::string, std::string>> nets = {
        {"net3", "( u1 Y ) ( PIN req_rdy )"},
        {"req_rdy", "( u2 Y ) ( u3 A )"},
        {"a/b", "( u3 Y ) ( u4 A )"},
        {"a\\/b", "( u4 Y ) ( u\\[1\\] A )"},
        {"b[01]", "( u\\[1\\] Y ) ( u[1] A )"},
        {"b[1]", "( u[1] Y ) ( u5 A )"},
        {"c[1234567890]", "( u5 Y ) ( u6 A )"},
        {"x[0]", "( u6 Y ) ( u7 A )"},
        {"x", "( u7 Y ) ( u8 A )"},
        {"defparam", "( u8 Y ) ( u9 A )"},
        {"posedge", "( u9 Y ) ( *10 A )"},
        {"*3", "( *10 Y ) ( w A )"},
        {"o[0]", "( w io_out[0] ) ( u11 A )"},
        {"o[1]", "( w io_out[1] ) ( u12 A )"},
        {"in", "( PIN in ) ( u1 A ) ( u2 A )"}};
    std::string def =
        "VERSION 5.8 ;\nDESIGN names ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 15 ;\n";
    int x = 0;
    for (const char* component : {"u1", "u2", "u3", "u4", "u\\[1\\]", "u[1]", "u5", "u6", "u7",
                                  "u8", "u9", "*10", "u11", "u12"}) {
        def +=
            std::string("- ") + component + " BUF + PLACED ( " + std::to_string(x) + " 0 ) N ;\n";
        x += 10000;
    }
    def +=
        "- w BUS2 + PLACED ( 0 20000 ) N ;\nEND COMPONENTS\nPINS 2 ;\n"
        "- req_rdy + NET net3 + DIRECTION OUTPUT" +
        port +
        "( 0 5000 ) N ;\n"
        "- in + NET in + DIRECTION INPUT" +
        port + "( 0 9000 ) N ;\nEND PINS\nNETS " + std::to_string(nets.size()) + " ;\n";
    for (const auto& [name, pins] : nets) def += "- " + name + " " + pins + " ;\n";
    writeFile(work.root() / "names.def", def + "END NETS\nEND DESIGN\n");
    writeFile(work.root() / "bus.lef",
              "VERSION 5.8 ;\nMACRO BUS2\n  CLASS CORE ;\n  SIZE 4 BY 2 ;\n"
              "  PIN A\n    DIRECTION INPUT ;\n    PORT\n      LAYER M1 ;\n        RECT 0 0 1 1 ;\n"
              "    END\n  END A\n"
              "  PIN io_out[1]\n    DIRECTION OUTPUT ;\n    PORT\n      LAYER M1 ;\n"
              "        RECT 1 0 2 1 ;\n    END\n  END io_out[1]\n"
              "  PIN io_out[0]\n    DIRECTION OUTPUT ;\n    PORT\n      LAYER M1 ;\n"
              "        RECT 2 0 3 1 ;\n    END\n  END io_out[0]\nEND BUS2\nEND LIBRARY\n");
    const auto result = runVelmora(
        work.root(), {"--from-def", "names.def", "--lef", "small.lef", "--lef", "bus.lef", "--spef",
                      "names.spef", "--rc", "2,0.2", "--verilog", "names.v", "names"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string lib = readFile(kStaData / "small.lib");
    lib.insert(lib.rfind('}'),
               "  type (bus2) { base_type : array; data_type : bit; bit_width : 2; bit_from : 1; "
               "bit_to : 0; downto : true; }\n"
               "  cell (BUS2) {\n    pin (A) { direction : input; capacitance : 1.5; }\n"
               "    bus (io_out) {\n      bus_type : bus2;\n      direction : output;\n"
               "      function : \"A\";\n      timing () { related_pin : \"A\"; timing_sense : "
               "positive_unate; cell_rise (scalar) { values (\"10\"); } cell_fall (scalar) { "
               "values (\"10\"); } rise_transition (scalar) { values (\"5\"); } "
               "fall_transition (scalar) { values (\"5\"); } }\n    }\n  }\n");
    writeFile(work.root() / "names.lib", lib);
    // Each net's pins as the analyser sees them, by the DEF's order of nets.
    std::string script =
        "read_liberty names.lib\nread_verilog names.v\nlink_design names\nread_spef names.spef\n"
        "foreach net [get_nets *] {\n  set pins {}\n"
        "  foreach pin [get_pins -of_objects $net] { lappend pins [get_full_name $pin] }\n"
        "  puts \"NET [join [lsort $pins] { }] [get_full_name $net]\"\n}\n"
        // A pattern takes no net whose name starts with '*': found by its pin.
        "set net [get_nets -of_objects [get_pins w/A]]\nset pins {}\n"
        "foreach pin [get_pins -of_objects $net] { lappend pins [get_full_name $pin] }\n"
        "puts \"NET [join [lsort $pins] { }] [get_full_name $net]\"\n"
        "report_net -connections -verbose -digits 4 {a\\/b}\nexit\n";
    const std::string out = runSta(work.root(), script);
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out << readFile(work.root() / "names.v");
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    // The DEF's nets by their pins: each one net of the analyser's, none merged.
    // The second instance that reads as u[1] is u[1]_2.
    for (const char* pins : {"u1/Y", "u2/Y u3/A", "u3/Y u4/A", "u4/Y u[1]/A", "u[1]/Y u[1]_2/A",
                             "u5/A u[1]_2/Y", "u5/Y u6/A", "u6/Y u7/A", "u7/Y u8/A", "u8/Y u9/A",
                             "*10/A u9/Y", "*10/Y w/A", "u11/A w/io_out[0]", "u12/A w/io_out[1]"}) {
        EXPECT_NE(out.find(std::string("NET ") + pins + " "), std::string::npos)
            << pins << "\n"
            << out << readFile(work.root() / "names.v");
    }
    // The SPEF's wire reaches the analyser's net.
    EXPECT_NE(out.find("Wire capacitance: "), std::string::npos) << out;
    EXPECT_EQ(out.find("Wire capacitance: 0.0000"), std::string::npos) << out;
}

std::string libertyOfLef(const std::string& lef);

// The public design's netlist, with a library made from its LEF: linked and
// its SPEF read without a warning.
TEST(Analyser, LinksThePublicDesignsVerilog) {
    if (!haveSta()) GTEST_SKIP() << "no sta (apt-get install opensta)";
    const fs::path designs = fs::path(VELMORA_EXAMPLES) / "public-design";
    TempDir dir;
    const std::string lef = (designs / "ispd18_test1.input.lef").string();
    const auto result =
        runVelmora(dir.path(), {"--from-def", (designs / "ispd18_test1.input.def").string(),
                                "--lef", lef, "--topology", "steiner", "--spef", "t1.spef", "--rc",
                                "3,0.15", "--verilog", "t1.v", "t1"});
    ASSERT_EQ(result.status, 0) << result.err;
    writeFile(dir.path() / "t1.lib", libertyOfLef(readFile(lef)));
    const std::string out =
        runSta(dir.path(),
               "read_liberty t1.lib\nread_verilog t1.v\nlink_design ispd18_test1\n"
               "read_spef t1.spef\nreport_net -connections net3152\nexit\n");
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("inst3044/Y output"), std::string::npos) << out;
    // With the example library that times (bench/lef_to_liberty.awk: arcs,
    // clock pins), report_checks finds a register-to-register path whose
    // wires are the SPEF's, as the README's quick start shows.
    const fs::path script =
        fs::path(VELMORA_EXAMPLES).parent_path() / "bench" / "lef_to_liberty.awk";
    ASSERT_EQ(std::system(("awk -f " + testing_support::shellQuoted(script.string()) + " " +
                           testing_support::shellQuoted(lef) + " >" +
                           testing_support::shellQuoted((dir.path() / "timing.lib").string()))
                              .c_str()),
              0);
    const std::string checks =
        runSta(dir.path(),
               "read_liberty timing.lib\nread_verilog t1.v\nlink_design ispd18_test1\n"
               "read_spef t1.spef\ncreate_clock -name clk -period 1000 "
               "[all_registers -clock_pins]\nreport_checks -digits 2\nexit\n");
    EXPECT_EQ(checks.find("Warning"), std::string::npos) << checks;
    EXPECT_NE(checks.find("Startpoint: "), std::string::npos) << checks;
    EXPECT_NE(checks.find("library setup time"), std::string::npos) << checks;
    EXPECT_NE(checks.find("slack (MET)"), std::string::npos) << checks;
    // Clocked by clk, not clk': every arc keeps its edge.
    EXPECT_EQ(checks.find("clk'"), std::string::npos) << checks;
}

// The stand-in library reads a LEF's keywords in any case: a power pin
// written "use power" is no signal; each combinational arc keeps its edge.
TEST(Analyser, TheStandInLibraryReadsKeywordsInAnyCase) {
    TempDir dir;
    writeFile(
        dir.path() / "cells.lef",
        "macro BUFX\n  pin A\n    direction input ;\n  end A\n  pin Y\n    direction output ;\n"
        "  end Y\n  pin VDD\n    direction inout ;\n    use power ;\n  end VDD\nend BUFX\n");
    const fs::path script =
        fs::path(VELMORA_EXAMPLES).parent_path() / "bench" / "lef_to_liberty.awk";
    ASSERT_EQ(std::system(("awk -f " + testing_support::shellQuoted(script.string()) + " " +
                           testing_support::shellQuoted((dir.path() / "cells.lef").string()) +
                           " >" + testing_support::shellQuoted((dir.path() / "c.lib").string()))
                              .c_str()),
              0);
    const std::string lib = readFile(dir.path() / "c.lib");
    EXPECT_NE(lib.find("cell (BUFX)"), std::string::npos) << lib;
    EXPECT_NE(lib.find("pin (Y) {\n      direction : output;"), std::string::npos) << lib;
    EXPECT_NE(lib.find("timing_sense : positive_unate;"), std::string::npos) << lib;
    EXPECT_EQ(lib.find("pin (VDD)"), std::string::npos) << lib;
}

// A name no analyser reads back (UTF-8 here) is refused at its DEF line; a
// net file that holds one fails --spef, naming the net; nothing is replaced.
TEST(SpefCommand, NamesBeyondAsciiAreRefused) {
    DesignWorkspace work;
    writeFile(work.root() / "utf8.def",
              "VERSION 5.8 ;\nDESIGN u ;\nUNITS DISTANCE MICRONS 1000 ;\nCOMPONENTS 2 ;\n"
              "- u1 BUF + PLACED ( 0 0 ) N ;\n- u2 BUF + PLACED ( 9000 0 ) N ;\nEND COMPONENTS\n"
              "NETS 1 ;\n- n\xc3\xa9t ( u1 Y ) ( u2 A ) ;\nEND NETS\nEND DESIGN\n");
    auto result = runVelmora(work.root(), {"--from-def", "utf8.def", "--lef", "small.lef", "u"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("velmora: utf8.def:9: the net name"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("holds a byte beyond ASCII"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(work.root() / "DATA" / "u"));
    fs::create_directories(work.root() / "DATA" / "u");
    writeFile(work.root() / "DATA" / "u" / "u.net",
              "NET n\xc3\xa9t\nSource a/Y 0 0\nSink b/A 1 0\nENDNET\n");
    result = runVelmora(work.root(), {"--spef", "u.spef", "--rc", "1,1", "u"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("velmora: ./DATA/u/u.net: net n\xc3\xa9t: the name"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(work.root() / "u.spef"));
    EXPECT_FALSE(fs::exists(work.root() / "DATA" / "u" / "u.tre"));
}

// A Liberty library for the cells of a LEF: every signal pin of every macro,
// inputs of 1.5 fF and outputs without a function (so that no driver is a
// constant), enough for the analyser to time wires.
std::string libertyOfLef(const std::string& lef) {
    std::string lib =
        "library (lef) {\n  delay_model : table_lookup;\n  time_unit : \"1ps\";\n"
        "  capacitive_load_unit (1, ff);\n  pulling_resistance_unit : \"1ohm\";\n"
        "  voltage_unit : \"1V\";\n  current_unit : \"1mA\";\n  nom_voltage : 1.0;\n";
    for (const char* edge : {"rise", "fall"}) {
        lib += std::string("  input_threshold_pct_") + edge + " : 50;\n  output_threshold_pct_" +
               edge + " : 50;\n  slew_lower_threshold_pct_" + edge +
               " : 20;\n  slew_upper_threshold_pct_" + edge + " : 80;\n";
    }
    std::vector<std::string> words;
    {
        std::istringstream in(lef);
        for (std::string word; in >> word;) words.push_back(word);
    }
    std::string macro, pin, direction, pins;
    bool power = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string& next = words[i + 1];
        if (word == "MACRO") {
            macro = next;
            pins.clear();
        } else if (word == "PIN" && !macro.empty() && pin.empty()) {
            pin = next;
            direction = "input";
            power = false;
        } else if (word == "DIRECTION" && !pin.empty()) {
            direction = next == "OUTPUT" ? "output" : next == "INOUT" ? "inout" : "input";
        } else if (word == "USE" && !pin.empty()) {
            power = next == "POWER" || next == "GROUND";
        } else if (word == "END" && !pin.empty() && next == pin) {  // a PORT's END stands alone
            if (!power) {
                pins += "    pin (" + pin + ") { direction : " + direction + ";" +
                        (direction == "input" ? " capacitance : 1.5;" : "") + " }\n";
            }
            pin.clear();
        } else if (word == "END" && !macro.empty() && next == macro) {
            lib += "  cell (" + macro + ") {\n" + pins + "  }\n";
            macro.clear();
        }
    }
    return lib + "}\n";
}

// The netlist of an imported design without top-level pins: its components
// (from the DEF) and its nets (from the net file).
std::string verilogOf(const std::string& def, const std::string& net, const std::string& top) {
    std::map<std::string, std::string> macroOf;
    std::map<std::string, std::vector<std::string>> connections;
    std::vector<std::string> nets;
    {
        std::istringstream words(def.substr(def.find("\nCOMPONENTS ")));
        std::string word, name, macro;
        while (words >> word && word != "END") {
            if (word != "-") continue;
            words >> name >> macro;
            macroOf[name] = macro;
        }
    }
    forEachPin(net, [&](const std::string& current, const std::string&, const std::string& name) {
        if (nets.empty() || nets.back() != current) nets.push_back(current);
        const auto slash = name.rfind('/');
        std::string connection(1, '.');
        connection.append(name, slash + 1).append("(").append(current).append(")");
        connections[name.substr(0, slash)].push_back(connection);
    });
    std::string verilog = "module " + top + " ();\n";
    for (const std::string& name : nets) verilog += "  wire " + name + ";\n";
    for (const auto& [instance, macro] : macroOf) {
        verilog += "  " + macro + " " + instance + " (";
        const auto& pins = connections[instance];
        for (std::size_t i = 0; i < pins.size(); ++i) verilog += (i ? ", " : "") + pins[i];
        verilog += ");\n";
    }
    return verilog + "endmodule\n";
}

// The public placed design: the analyser reads its SPEF without a word, and
// agrees on every driven net's wire capacitance and on every wire delay.
TEST(Analyser, ReadsThePublicDesignsSpef) {
    if (!haveSta()) GTEST_SKIP() << "no sta (apt-get install opensta)";
    const fs::path designs = fs::path(VELMORA_EXAMPLES) / "public-design";
    TempDir dir;
    const std::string def = (designs / "ispd18_test1.input.def").string();
    const std::string lef = (designs / "ispd18_test1.input.lef").string();
    const auto result =
        runVelmora(dir.path(), {"--from-def", def, "--lef", lef, "--topology", "steiner", "--spef",
                                "t1.spef", "--rc", "3,0.15", "t1"});
    ASSERT_EQ(result.status, 0) << result.err;
    writeFile(dir.path() / "t1.lib", libertyOfLef(readFile(lef)));
    writeFile(dir.path() / "t1.v",
              verilogOf(readFile(def), readFile(dir.path() / "DATA" / "t1" / "t1.net"), "t1"));
    // The nets that have a driver: the analyser times those only.
    std::vector<std::string> driven;
    const std::string net = readFile(dir.path() / "DATA" / "t1" / "t1.net");
    const std::string undriven = result.err.substr(result.err.find("source: ") + 8);
    std::istringstream lines(net);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("NET ", 0) != 0) continue;
        const std::string name = line.substr(4);
        if (undriven.find(name + ")") != 0 && undriven.find(name + ",") != 0)
            driven.push_back(name);
    }
    ASSERT_EQ(driven.size(), 3152u);
    expectAnalyserAgrees(dir.path(), "t1", "t1.lib", "t1.v", driven, 3, 0.15, 1.5);
    // Written in many batches on several threads, the same bytes as on one.
    ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", "0", 1), 0);
    for (const char* jobs : {"1", "3"}) {
        ASSERT_EQ(runVelmora(dir.path(), {"--jobs", jobs, "--spef", std::string(jobs) + ".spef",
                                          "--rc", "3,0.15", "t1"})
                      .status,
                  0);
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(readFile(dir.path() / "1.spef"), readFile(dir.path() / "3.spef"));
}

}  // namespace
