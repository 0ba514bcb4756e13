// --topology end to end: the tree file's trees are valid, the real pins are
// the star's, every --jobs gives the same bytes, and malformed nets stop the run.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tree/topology_conversion.h"

namespace fs = std::filesystem;
using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::RunOptions;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A directory holding one circuit named c, laid out as the runs below expect when started in
// dir.path(). `dir` is initialised before the constructor's body writes the net into it, and
// everything goes when the object dies.
struct Circuit {
    TempDir dir;
    explicit Circuit(const std::string& net) { writeFile(netPath(), net); }
    fs::path netPath() const { return dir.path() / "DATA/c/c.net"; }
    fs::path treePath() const { return dir.path() / "DATA/c/c.tre"; }
};

// Well-formed nets of 1 to 40 pins (and one of 3000) on a small grid, so that
// duplicates and collinear pins occur, with blank lines and comments between.
std::string randomNetFile(std::uint64_t seed) {
    // The fixed seed makes the file repeatable, so a failing net can be produced again.
    std::mt19937_64 random(seed);
    std::ostringstream out;
    for (int net = 0; net < 120; ++net) {
        // The remainder gives 0 to 39 sinks; with the source that makes 1 to 40 pins. Net 60 gets
        // 3000 sinks beside its source.
        const int sinks = net == 60 ? 3000 : static_cast<int>(random() % 40);
        out << "NET n" << net << "\n";
        if (net % 7 == 0) out << "# a comment\n\n";
        for (int pin = 0; pin <= sinks; ++pin) {
            // x takes 30 values from 0 to 14.5 and y 30 values from -2 to 5.25. That is 900 places
            // in all, so the large net must repeat some of them.
            out << (pin == 0 ? "Source" : "Sink") << " p " << (random() % 30) * 0.5 << " "
                << (random() % 30) * 0.25 - 2 << "\n";
        }
        out << "ENDNET\n";
    }
    return out.str();
}

// One Pin line of a tree file, its fields in file order. The source has parent 0 and branch points
// have negative numbers. Coordinates are scaled integers: a 1 in the net file appears as 10000.
struct TreeLine {
    long long number;
    std::string type;
    long long x;
    long long y;
    long long parent;
};

// Blank lines stay as empty strings, so line positions can be compared; a newline at the very end
// adds no extra line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TreeLine parsePin(const std::string& line) {
    std::istringstream in(line);
    std::string pin;
    TreeLine parsed;
    in >> pin >> parsed.number >> parsed.type >> parsed.x >> parsed.y >> parsed.parent;
    // EXPECT rather than ASSERT, since googletest's ASSERT macros return without a value and
    // cannot stand in a function that returns one.
    EXPECT_EQ(pin, "Pin") << line;
    return parsed;
}

// Checks `tree` against the star conversion's `star`: the same lines but for
// the parents and the added branch points, and in every net a valid tree.
// Returns the total rectilinear length.
long long expectValidAgainstStar(const std::string& tree, const std::string& star) {
    const auto lines = linesOf(tree);
    const auto starLines = linesOf(star);
    // `i` walks the tree file and `s` the star file. They advance together except at branch
    // points, which the star does not have and which move only `i`.
    std::size_t s = 0;
    long long total = 0;
    for (std::size_t i = 0; i < lines.size();) {
        // Outside a net, the header, the ENDTREE lines and the blank ones must equal the star's.
        if (lines[i].rfind("TREE\t", 0) != 0) {
            EXPECT_EQ(lines[i], starLines[s]) << "line " << i + 1;
            ++i;
            ++s;
            continue;
        }
        EXPECT_EQ(lines[i], starLines[s]);
        ++i;
        ++s;
        std::map<long long, TreeLine> nodes;
        // 0 means that no real pin of this net has been met yet; branch points take their numbers
        // from the first one.
        long long firstPin = 0;
        long long branchPoints = 0;
        for (; i < lines.size() && lines[i].rfind("Pin\t", 0) == 0; ++i) {
            const TreeLine node = parsePin(lines[i]);
            if (node.type == "steiner") {
                // Branch points count down from the negated number of the net's first pin: if that
                // pin is 5, they are -5, -6, -7 and so on. They must therefore come after at least
                // one real pin.
                EXPECT_EQ(node.number, -(firstPin + branchPoints)) << lines[i];
                ++branchPoints;
            } else {
                if (firstPin == 0) firstPin = node.number;
                // Only a real pin uses up a star line. Its parent is left out of the comparison,
                // being the one field the topology may change.
                const TreeLine starred = parsePin(starLines[s++]);
                EXPECT_EQ(node.number, starred.number);
                EXPECT_EQ(node.type, starred.type);
                EXPECT_EQ(node.x, starred.x);
                EXPECT_EQ(node.y, starred.y);
            }
            // emplace does not insert when the key is taken, so a false `second` means that two
            // nodes of the net share a number.
            EXPECT_TRUE(nodes.emplace(node.number, node).second) << "number twice: " << lines[i];
        }
        // Edges at each node, counted at both ends. This and the walk below need the whole net, as
        // a parent may be listed after its child.
        std::map<long long, int> degree;
        for (const auto& [number, node] : nodes) {
            if (node.type == "source") {
                EXPECT_EQ(node.parent, 0);
                continue;
            }
            const auto up = nodes.find(node.parent);
            if (up == nodes.end()) {
                ADD_FAILURE() << "parent outside the net: " << number;
                // Without the parent there is no edge to measure, so the check of the whole file
                // stops with a length no valid tree has.
                return -1;
            }
            // Each node but the source owns the one edge to its parent, so every edge is added
            // once.
            total += std::llabs(node.x - up->second.x) + std::llabs(node.y - up->second.y);
            ++degree[number];
            ++degree[node.parent];
            std::size_t steps = 0;
            for (long long v = number; nodes.at(v).type != "source"; v = nodes.at(v).parent) {
                // A path to the source meets each node at most once, so more steps than nodes can
                // only come from a cycle. Without this limit the walk would not end.
                if (++steps > nodes.size()) {
                    ADD_FAILURE() << "cycle through " << number;
                    return -1;
                }
            }
        }
        for (const auto& [number, node] : nodes) {
            if (node.type == "steiner") {
                // A branch point with two edges would be a mere bend and one with a single edge a
                // dead end; neither joins anything.
                EXPECT_GE(degree[number], 3) << number;
            }
        }
    }
    // Star lines left over mean that the tree file ended early or lost pins.
    EXPECT_EQ(s, starLines.size());
    return total;
}

TEST(TopologyFile, EveryKindGivesValidTreesWithTheStarsPinsOnEveryJobs) {
    Circuit circuit(randomNetFile(7));
    // The run without --topology sets the reference; naming star must then give the same bytes.
    ASSERT_EQ(runVelmora(circuit.dir.path(), {"c"}).status, 0);
    const std::string star = readFile(circuit.treePath());
    ASSERT_EQ(runVelmora(circuit.dir.path(), {"--topology", "star", "c"}).status, 0);
    EXPECT_EQ(readFile(circuit.treePath()), star);
    std::map<std::string, long long> length;
    for (const std::string kind : {"mst", "pd:0", "pd:0.4", "pd:1", "steiner"}) {
        std::string first;
        for (const std::string jobs : {"1", "2", "3", "4"}) {
            const auto result =
                runVelmora(circuit.dir.path(), {"--topology", kind, "--jobs", jobs, "c"});
            ASSERT_EQ(result.status, 0) << kind << ": " << result.err;
            const std::string tree = readFile(circuit.treePath());
            // The tree from one thread is checked in full and gives the length; the other job
            // counts need only match its bytes, which proves them valid too.
            if (first.empty()) {
                first = tree;
                length[kind] = expectValidAgainstStar(tree, star);
            } else {
                EXPECT_EQ(tree, first) << kind << " with --jobs " << jobs;
            }
        }
    }
    // With alpha 0 the path from the source has no weight, which leaves a minimum spanning tree.
    // Only lengths are compared, since ties may be settled by different edges.
    EXPECT_EQ(length["pd:0"], length["mst"]);
    // These are sums over all 120 nets. Branch points must save wire somewhere, hence the strict
    // comparison; a higher alpha gives up wire for shorter paths from the source.
    EXPECT_LT(length["steiner"], length["mst"]);
    EXPECT_LE(length["pd:0.4"], length["pd:1"]);
}

// Nets of a file spread over many chunks, with `sinks[i]` sinks in net i.
std::vector<std::string> netTexts(const std::vector<int>& sinks, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    // The nets stay separate strings, so that a test can spoil one by its index before joining
    // them.
    std::vector<std::string> nets;
    for (std::size_t net = 0; net < sinks.size(); ++net) {
        std::string text = "NET n" + std::to_string(net) + "\n";
        // Pin 0 is the source, so a net with 0 sinks still has one pin.
        for (int pin = 0; pin <= sinks[net]; ++pin) {
            text += pin == 0 ? "Source p " : "Sink p ";
            text += std::to_string(random() % 4000) + " " + std::to_string(random() % 4000) + "\n";
        }
        nets.push_back(text + "ENDNET\n");
    }
    return nets;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& part : parts) all += part;
    return all;
}

// One thread and several give the same trees, and stop at the same fault
// with the same message, wherever the fault falls among the chunks: the
// parallel reading cuts the file before NET lines, where the checks start
// afresh.
void expectJobsAgree(const std::string& net, const std::vector<std::string>& kinds,
                     const std::string& jobs, const std::string& what) {
    Circuit circuit(net);
    for (const std::string& kind : kinds) {
        const auto one = runVelmora(circuit.dir.path(), {"--topology", kind, "--jobs", "1", "c"});
        // Read now, because the second run writes to the same path. After a failed run there is no
        // tree to compare, and status and message decide alone.
        const std::string tree = one.status == 0 ? readFile(circuit.treePath()) : "";
        const auto several =
            runVelmora(circuit.dir.path(), {"--topology", kind, "--jobs", jobs, "c"});
        EXPECT_EQ(several.status, one.status) << what << ", " << kind;
        EXPECT_EQ(several.err, one.err) << what << ", " << kind;
        if (one.status == 0) {
            EXPECT_EQ(readFile(circuit.treePath()), tree) << what << ", " << kind;
        }
    }
}

TEST(TopologyFile, ChunksOfWholeNetsAgreeWithOneThread) {
    std::mt19937_64 random(11);
    std::vector<int> sinks(3000);
    for (int& n : sinks) n = static_cast<int>(random() % 30);
    sinks[1500] = 40000;  // a net over several chunks
    const std::vector<std::string> nets = netTexts(sinks, 5);
    // Guards the test's own input: the file must pass 1 MiB, 1048576 bytes, or it might not be
    // spread over enough chunks to show a difference.
    ASSERT_GT(joined(nets).size(), std::size_t{1} << 20);
    expectJobsAgree(joined(nets), {"mst", "steiner", "shallow:0.1"}, "3", "well formed");

    // One fault made by a text replacement in one net. An empty `to` deletes the text.
    struct Variant {
        const char* what;
        std::size_t net;
        std::string from, to;  // the first `from` in the net becomes `to`
    };
    // The faults fall before, inside and after large net 1500. An unclosed net shows at the NET
    // line that follows, which may open another chunk; net 2999 is the last, so there only the end
    // of the file shows it.
    for (const Variant& v : std::vector<Variant>{
             {"not closed", 2000, "ENDNET\n", ""},
             {"not closed before the large net", 1499, "ENDNET\n", ""},
             {"stray ENDNET", 2500, "ENDNET\n", "ENDNET\nENDNET\n"},
             {"sink before source", 2200, "Source", "Sink"},
             {"open at the end", 2999, "ENDNET\n", ""},
             {"second source in the large net", 1500, "Sink", "Source"},
         }) {
        // Each variant starts from the well-formed nets, so it holds just its own fault.
        std::vector<std::string> changed = nets;
        std::string& text = changed[v.net];
        // `from` must occur in the net: replace throws out_of_range when find gives npos. Net 1500
        // is sure to have a "Sink" to turn into its second source.
        text.replace(text.find(v.from), v.from.size(), v.to);
        expectJobsAgree(joined(changed), {"mst"}, "3", v.what);
    }
}

// A net too large to hold as text is read pin by pin, and the chunks take up
// the nets after it.
TEST(TopologyFile, ANetOfMegabytesAmongSmallOnes) {
    std::vector<int> sinks(400, 5);
    sinks[100] = 700000;
    const std::vector<std::string> nets = netTexts(sinks, 9);
    // Guards the input again: this one net must pass 9 MiB, or it would not be sure to take the
    // path for large nets.
    ASSERT_GT(nets[100].size(), std::size_t{9} << 20);
    expectJobsAgree(joined(nets), {"mst"}, "2", "well formed");
    std::vector<std::string> open = nets;
    // Net 300 comes well after the large net 100, so this fault is met once chunked reading has
    // taken over again.
    open[300].erase(open[300].find("ENDNET\n"));
    expectJobsAgree(joined(open), {"mst"}, "2", "a net after it not closed");
}

// A tree file that cannot grow fails the run, named by the tree's path, on
// one thread and several, for chunks and for a net too large to hold as text;
// the old tree stays and no temporary file is left.
TEST(TopologyFile, AFullDiskFailsEveryPath) {
    std::vector<int> sinks(3000, 6);
    const std::string chunks = joined(netTexts(sinks, 3));
    const std::string large = joined(netTexts({300000}, 4));
    for (const std::string* net : {&chunks, &large}) {
        for (const std::string jobs : {"1", "2"}) {
            Circuit circuit(*net);
            // A tree from an earlier run, to show that a failed one does not touch it.
            writeFile(circuit.treePath(), "old tree\n");
            RunOptions options;
            // 65536 bytes stand in for the full disk. The small nets alone need 3000 times 7 pin
            // lines, 21000 of well over ten bytes each, so the limit is surely hit. The net file
            // is written by the test itself and is not bound by it.
            options.fileSizeLimit = 64 * 1024;
            const auto result =
                runVelmora(circuit.dir.path(), {"--topology", "mst", "--jobs", jobs, "c"}, options);
            EXPECT_EQ(result.status, 2) << jobs;
            // The text is the system's message for EFBIG, the error that a write past the file
            // size limit gives.
            EXPECT_EQ(result.err, "velmora: ./DATA/c/c.tre: File too large\n") << jobs;
            EXPECT_EQ(readFile(circuit.treePath()), "old tree\n");
            // The exact listing catches a temporary file left beside the net, even one whose name
            // begins with a dot.
            EXPECT_EQ(listDirectory(circuit.dir.path() / "DATA/c"),
                      (std::vector<std::string>{"c.net", "c.tre"}));
        }
    }
}

// A file with lone carriage returns and a byte-order mark gives the trees of
// its twin with line feeds, on one thread and on several.
TEST(TopologyFile, CarriageReturnsAndAByteOrderMarkGiveTheSameTrees) {
    const std::string lf = randomNetFile(11);
    // The mark stands right before the first line, so a reader that kept it would not see that
    // line's first word as it is.
    std::string cr = "\xEF\xBB\xBF" + lf;
    for (char& c : cr) c = c == '\n' ? '\r' : c;
    for (const std::string kind : {"star", "mst", "steiner"}) {
        Circuit circuit(lf);
        ASSERT_EQ(runVelmora(circuit.dir.path(), {"--topology", kind, "c"}).status, 0);
        const std::string expected = readFile(circuit.treePath());
        // Takes the place of the line-feed file in the same circuit, so the circuit's name and
        // paths in the output cannot differ.
        writeFile(circuit.dir.path() / "DATA/c/c.net", cr);
        for (const std::string jobs : {"1", "3"}) {
            const auto result =
                runVelmora(circuit.dir.path(), {"--topology", kind, "--jobs", jobs, "c"});
            ASSERT_EQ(result.status, 0) << kind << ": " << result.err;
            EXPECT_EQ(readFile(circuit.treePath()), expected) << kind << " --jobs " << jobs;
        }
    }
}

TEST(TopologyFile, OptionsInAnyOrderAndBadKinds) {
    Circuit circuit("NET n\nSource s 0 0\nSink k 1 1\nSink k 1 0\nENDNET\n");
    EXPECT_EQ(runVelmora(circuit.dir.path(), {"--jobs", "2", "--topology", "mst", "c"}).status, 0);
    const std::string mst = readFile(circuit.treePath());
    // The sink at (1, 1) hangs from pin 3 at (1, 0), which is 1 away, and not from the source,
    // which is 2 away. A parent may thus be listed after its child.
    EXPECT_EQ(mst,
              "Circuit\tc\n#\tpinID\ttype\tx\ty\tparentID\n\nTREE\tn\nPin\t1\tsource\t0\t0\t0\n"
              "Pin\t2\tsink\t10000\t10000\t3\nPin\t3\tsink\t10000\t0\t1\nENDTREE \t\n\n");
    // Values out of range, too many decimals, a missing or unknown kind, --check beside
    // --topology, and an option after the circuit. Each must end with status 1 and leave the tree
    // of the good run as it was.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--topology", "pd:1.5", "c"},
                                               {"--topology", "shallow:-1", "c"},
                                               {"--topology", "shallow:0.1234567891", "c"},
                                               {"--topology", "shallow:", "c"},
                                               {"--topology", "tree", "c"},
                                               {"--topology"},
                                               {"--check", "--topology", "mst", "c"},
                                               {"c", "--topology", "mst"}}) {
        const auto result = runVelmora(circuit.dir.path(), arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_EQ(readFile(circuit.treePath()), mst);
    }
    // An EPS beyond what is read says what is.
    const auto large = runVelmora(circuit.dir.path(), {"--topology", "shallow:1e9", "c"});
    EXPECT_EQ(large.status, 1);
    EXPECT_NE(large.err.find("EPS a plain decimal from 0 to 999999999.999999999"),
              std::string::npos)
        << large.err;
}

// One row of the table below. `name` also becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct MalformedCase {
    const char* name;
    std::string net;
    std::string err;  // after "velmora: ./DATA/c/c.net:"
};

// googletest finds this by argument-dependent lookup and prints the name in its reports; otherwise
// it would dump the struct's bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

// Rows run as the suite Table/MalformedNet, so the plain TEST of the same suite name below does
// not clash with this fixture.
class MalformedNet : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedNet, StopsAtItsLineAndKeepsTheOldTree) {
    Circuit circuit(GetParam().net);
    writeFile(circuit.treePath(), "old tree\n");
    const auto result = runVelmora(circuit.dir.path(), {"--topology", "steiner", "c"});
    EXPECT_EQ(result.status, 2);
    // The whole message is compared, so the line number and the absence of further output count as
    // well.
    EXPECT_EQ(result.err, "velmora: ./DATA/c/c.net:" + GetParam().err + "\n");
    EXPECT_EQ(readFile(circuit.treePath()), "old tree\n");
    EXPECT_EQ(listDirectory(circuit.dir.path() / "DATA/c"),
              (std::vector<std::string>{"c.net", "c.tre"}));
}

// Closes the message of every malformed net here. The checker's own lines lack it, so the
// comparison with --check adds it.
const std::string kHint = " (velmora --check c lists them all)";

// --topology stops at the fault that --check lists first, at the same line.
TEST(MalformedNet, StopsWhereTheCheckerFirstReports) {
    for (const std::string net : {
             "NET a\nSink k 1 1\nSource s 0 0\nSource t 0 0\nENDNET\n",
             "NET a\nSource s 0 0\nSource t 0\nSink k 1 1e300\nENDNET\n",
             "NET a\nSource s 0 0\nsink k 1 1\nSource t 1e300 0\n",
             "Sink k 1 1\nNET a\nSource s 0 0\nENDNET\n",
             "NET\nSink k 1 1\nNET b\nENDNET\n",
             "NET a\nSource s abc 0\nSource t 0 0\nENDNET\n",
         }) {
        Circuit circuit(net);
        const auto check = runVelmora(circuit.dir.path(), {"--check", "c"});
        // Status 3 is the checker's answer for a file with faults; without it there would be no
        // first line to compare.
        ASSERT_EQ(check.status, 3) << net;
        std::string first = check.out.substr(0, check.out.find('\n'));
        // A coordinate that is not wholly a number is no fault for --topology.
        if (first.find("not wholly a number") != std::string::npos) {
            // Takes the second reported line instead, without its newline. The last net, with
            // `abc` as a coordinate, is there for this case.
            const auto second = check.out.find('\n') + 1;
            first = check.out.substr(second, check.out.find('\n', second) - second);
        }
        const auto topology = runVelmora(circuit.dir.path(), {"--topology", "mst", "c"});
        EXPECT_EQ(topology.status, 2) << net;
        // "./DATA/c/c.net:LINE: FAULT: CONSEQUENCE" against "velmora: ./DATA/c/c.net:LINE: FAULT
        // (...)".
        EXPECT_EQ(topology.err,
                  "velmora: " + first.substr(0, first.find(": the conversion")) + kHint + "\n")
            << net;
    }
}
const std::string kGood = "NET a\nSource s 0 0\nSink k 1 1\nENDNET\n";

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedNet,
    testing::Values(
        MalformedCase{"SinkOutsideNet", kGood + "Sink k 1 1\n", "5: Sink outside any net" + kHint},
        MalformedCase{"SourceOutsideNet", "\nSource s 1 1\n", "2: Source outside any net" + kHint},
        MalformedCase{"NetWithoutSource", kGood + "NET b\nSink k 1 1\n\nENDNET\n",
                      "5: net without a Source" + kHint},
        MalformedCase{"SecondSource", "NET b\nSource s 1 1\nSink k 0 0\nSource t 2 2\nENDNET\n",
                      "4: second Source in one net" + kHint},
        MalformedCase{"SinkBeforeSource", "NET b\nSink k 0 0\nSource s 1 1\nENDNET\n",
                      "2: sink before its net's source" + kHint},
        MalformedCase{"NetNotClosedByNextNet", "NET a\nSource s 0 0\nNET b\n",
                      "1: NET not closed by ENDNET" + kHint},
        MalformedCase{"NetNotClosedAtTheEnd", kGood + "NET b\nSource s 0 0\n",
                      "5: NET not closed by ENDNET" + kHint},
        MalformedCase{"StrayEndnet", kGood + "ENDNET\n", "5: ENDNET with no open net" + kHint},
        MalformedCase{"NetWithoutName", "NET\n", "1: NET without a name" + kHint},
        MalformedCase{"ShortRecord", "NET a\nSource s 0\nENDNET\n",
                      "2: Source with fewer than four words" + kHint},
        MalformedCase{"OtherCase", "NET a\nSource s 0 0\nsink k 1 1\nENDNET\n",
                      "3: keyword Sink in another letter case" + kHint},
        MalformedCase{"TabIndented", "NET a\nSource s 0 0\n\tSink k 1 1\nENDNET\n",
                      "3: keyword Sink glued to more text by a tab" + kHint},
        MalformedCase{"CoordinateOutOfRange", "NET a\nSource s 0 1e300\nENDNET\n",
                      "2: y coordinate out of range" + kHint},
        MalformedCase{"OpenNetBeforeItsFaults", "NET a\nSource s 0\n",
                      "1: NET not closed by ENDNET" + kHint}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the conversion directly, because its last argument sets the pin limit, here 3, so a tiny
// net can pass it.
TEST(TopologyFile, NetOverTheLimitFailsAtItsPin) {
    TempDir dir;
    writeFile(dir.path() / "c.net", "NET a\nSource s 0 0\nSink k 1 1\nSink k 2 2\nSink k 3 3\n");
    const int in = ::open((dir.path() / "c.net").c_str(), O_RDONLY);
    const int out = ::open((dir.path() / "c.tre").c_str(), O_WRONLY | O_CREAT, 0644);
    // Both rounds share the descriptors, so the input must be wound back to its start before each.
    for (const unsigned jobs : {1u, 3u}) {
        ::lseek(in, 0, SEEK_SET);
        PinCounters counters;
        const auto failure = convertWithTopology(in, "c.net", "c", {out, "c.tre"}, counters,
                                                 *parseTopology("mst"), jobs, 3);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->line, 5u);
        EXPECT_EQ(failure->reason, "net too large for --topology (over 3 pins)");
    }
    ::close(in);
    ::close(out);
}

}  // namespace
