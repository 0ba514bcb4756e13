// `velmora --check NAME` on small net files: the exact findings, in file
// order, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check/pending_findings.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::listDirectory;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The start of each finding line. Each table case is stored as circuit c under its own temporary
// directory, so this relative path fits them all.
const std::string kPath = "./DATA/c/c.net:";

// One net file and the exact report expected for it. The name becomes part of the test's name, so
// it must be letters and digits and unique within its table. Empty findings mean that the check
// must succeed with status 0.
struct CheckCase {
    const char* name;
    std::string net;
    std::string findings;  // standard output, exactly
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// The keyword is given in its standard spelling even where the file has another: the line "
// \tsink k 3 4" is reported as Sink, and "x\tEndNet" as ENDNET.
std::string gluedByTab(const std::string& keyword) {
    return "keyword " + keyword +
           " glued to more text by a tab: the conversion ignores this line, as a tab does not "
           "separate words";
}

// Builds one whole output line, so that expectations can be joined with +. For example, at(2, "m")
// gives "./DATA/c/c.net:2: m" and a line feed.
std::string at(int line, const std::string& message) {
    return kPath + std::to_string(line) + ": " + message + "\n";
}

// Reported at each early sink, but only if a Source follows later in the same net. If none
// follows, the net gets the single kWithoutSource finding at its NET line instead, so the choice
// is open until the net ends.
const std::string kSinkBeforeSource =
    "sink before its net's source: the conversion hangs it under the previous source";
const std::string kSinkOutside =
    "Sink outside any net: the conversion writes its pin between trees, under the most recent "
    "source";
const std::string kNotClosed = "NET not closed by ENDNET: the conversion writes no ENDTREE for it";
const std::string kWithoutSource =
    "net without a Source: the conversion hangs its sinks under the previous source";

// `written` is the coordinate after scaling by 10000, not the number in the file: "12abc" has the
// prefix 12 and is expected as 120000, while "abc" has no numeric prefix and is expected as 0.
std::string notANumber(char axis, int written) {
    return std::string(1, axis) +
           " coordinate is not wholly a number: the conversion reads only its numeric prefix (or "
           "0) and writes " +
           std::to_string(written);
}

// Also expected for "nan", which has no 32-bit value after scaling either.
std::string outOfRange(char axis) {
    return std::string(1, axis) +
           " coordinate out of range: scaled by 10000 it is not a 32-bit integer, so the "
           "conversion fails here";
}

// Carries the table row and no state of its own. Its runs are registered as Faults/Check and
// Clean/Check, so the plain TEST(Check, ...) cases further down form a separate suite and do not
// clash with this fixture.
class Check : public testing::TestWithParam<CheckCase> {};

// Runs the real program on the case's net and compares both streams, the exit status and the
// directory listing. A stray output file beside c.net therefore fails the test, even when the
// report is right.
TEST_P(Check, ReportsEveryFaultAtItsLine) {
    TempDir dir;
    writeFile(dir.path() / "DATA/c/c.net", GetParam().net);
    const auto result = runVelmora(dir.path(), {"--check", "c"});
    EXPECT_EQ(result.out, GetParam().findings);
    // Each finding ends with one line feed and contains no other, so counting line feeds counts
    // findings. The number comes from the actual output, which the comparison above has already
    // checked against the table.
    const auto count = std::count(result.out.begin(), result.out.end(), '\n');
    if (count == 0) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
    } else {
        // Status 3 means that the check ran and found something. The total goes to standard error,
        // which keeps standard output down to the findings, and "finding" is singular for exactly
        // one.
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "velmora: ./DATA/c/c.net: " + std::to_string(count) +
                                  (count == 1 ? " finding\n" : " findings\n"));
    }
    // The check writes nothing.
    EXPECT_EQ(listDirectory(dir.path() / "DATA/c"), std::vector<std::string>{"c.net"});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Check,
    testing::Values(
        CheckCase{"PinsOutsideNets",
                  "Source s 1 2\nSink k 1 2\nNET a\nSource s 1 2\nENDNET\nSink k 1 2\n",
                  at(1, "Source outside any net: the conversion writes its pin between trees") +
                      at(2, kSinkOutside) + at(6, kSinkOutside)},
        CheckCase{"NetWithoutSourceReportedOnceAtItsNetLine",
                  "NET a\nSink k 1 2\nSink k 1 2\nENDNET\n", at(1, kWithoutSource)},
        CheckCase{"SecondSource", "NET a\nSource s 1 2\nSink k 1 2\nSource t 1 2\nENDNET\n",
                  at(4,
                     "second Source in one net: the conversion hangs the sinks after it under "
                     "this one")},
        CheckCase{"SinkBeforeSource",
                  "NET a\nSource s 1 2\nENDNET\nNET b\nSink k 1 2\nSink k 1 2\nSource s 1 2\n"
                  "Sink k 1 2\nENDNET\n",
                  at(5, kSinkBeforeSource) + at(6, kSinkBeforeSource)},
        CheckCase{"NetsNotClosed", "NET a\nSource s 1 2\nNET b\nSource s 1 2\n",
                  at(1, kNotClosed) + at(3, kNotClosed)},
        CheckCase{"EndnetWithoutOpenNet", "ENDNET\nNET a\nSource s 1 2\nENDNET\nENDNET\n",
                  at(1,
                     "ENDNET with no open net: the conversion writes an ENDTREE that closes "
                     "no tree") +
                      at(5,
                         "ENDNET with no open net: the conversion writes an ENDTREE that "
                         "closes no tree")},
        CheckCase{"MissingWords", "NET\nSource s 1\nSink k\nSink\nENDNET\n",
                  at(1,
                     "NET without a name: the conversion writes a TREE line with an empty "
                     "name") +
                      at(2,
                         "Source with fewer than four words: the conversion reads each "
                         "missing coordinate as 0") +
                      at(3,
                         "Sink with fewer than four words: the conversion reads each missing "
                         "coordinate as 0") +
                      at(4,
                         "Sink with fewer than four words: the conversion reads each missing "
                         "coordinate as 0")},
        CheckCase{"CoordinatesNotWhollyNumbers",
                  "NET a\nSource s 12abc 1\nSink k abc 1,5\nSink k 1\t 2\nENDNET\n",
                  at(2, notANumber('x', 120000)) + at(3, notANumber('x', 0)) +
                      at(3, notANumber('y', 10000)) + at(4, notANumber('x', 10000))},
        CheckCase{"CoordinatesOutOfRange",
                  "NET a\nSource s 1e300 nan\nSink k 0 214748.3648\nENDNET\n",
                  at(2, outOfRange('x')) + at(2, outOfRange('y')) + at(3, outOfRange('y'))},
        CheckCase{"KeywordLookalikes",
                  "NET a\nSource s 1 2\nSINK k 1 2\nSink\tk1 1 2\nendnet\nENDNET\nNet b\n"
                  "source\t\n",
                  at(3, "keyword Sink in another letter case: the conversion ignores this line") +
                      at(4, gluedByTab("Sink")) +
                      at(5,
                         "keyword ENDNET in another letter case: the conversion ignores this "
                         "line") +
                      at(7,
                         "keyword NET in another letter case: the conversion ignores this "
                         "line") +
                      at(8, gluedByTab("Source"))},
        // A file indented with tabs loses those records in the conversion.
        CheckCase{"TabIndentedRecords",
                  "NET a\n\tSource s 1 2\n\t\tSink k 3 4\n  \tsink k 3 4\nx\tEndNet\nENDNET\n"
                  "\tx\ty\n",
                  at(1,
                     "net without a Source: the conversion hangs its sinks under the "
                     "previous source") +
                      at(2, gluedByTab("Source")) + at(3, gluedByTab("Sink")) +
                      at(4, gluedByTab("Sink")) + at(5, gluedByTab("ENDNET"))},
        // The NET line's own findings are known last but come first.
        CheckCase{"FileOrderAcrossANet", "NET\nSink k x 1\nSink k 1 2\n",
                  at(1,
                     "NET without a name: the conversion writes a TREE line with an empty "
                     "name") +
                      at(1, kNotClosed) + at(1, kWithoutSource) + at(2, notANumber('x', 0))}),
    [](const auto& info) { return std::string(info.param.name); });

// Near misses that must stay silent. "NETS", "Sinks" and "Network" merely begin like keywords.
// "-214748.3648" scales to -2147483648, the lowest 32-bit value, and "0x1p-4" is a whole number to
// the reader: 0.0625, scaled to 625. In "Source s\t1 1 2 extra" the tab stays inside the name, so
// the coordinates are 1 and 2 and the fifth word is ignored. A net may have no sinks, and two nets
// may share a name. CR LF and a lone CR both end a line, and the last line needs no line end.
INSTANTIATE_TEST_SUITE_P(
    Clean, Check,
    testing::Values(
        CheckCase{"CrLfLineEnds", "NET a\r\nSource s 1 2\r\nSink k 3 4\r\nENDNET\r\n", ""},
        CheckCase{"CarriageReturnLineEnds", "NET a\rSource s 1 2\rSink k 3 4\rENDNET\r", ""},
        CheckCase{"ByteOrderMark", "\xEF\xBB\xBFNET a\nSource s 1 2\nENDNET\n", ""},
        CheckCase{"LastLineWithoutLineFeed", "NET a\nSource s 1 2\nENDNET", ""},
        CheckCase{"CommentsAndOtherData",
                  "# a comment\nVersion 2\nNETS 4\nSinks\nNetwork x\nNET a\nSource s 1 2\nENDNET\n",
                  ""},
        CheckCase{"OddButWholeNumbers",
                  "NET a\nSource s +.5 5.\nSink k -0 1e3\nSink k 0x1p-4 -214748.3648\nENDNET\n",
                  ""},
        CheckCase{"SourceWithoutSinksAndRepeatedNames",
                  "NET a\nSource s 1 2\nENDNET\nNET a\nSource s 1 2\nENDNET\n", ""},
        CheckCase{"TabsInNamesAndExtraWords",
                  "NET a\tb\nSource s\t1 1 2 extra\nSink k 1 2 3 4\nENDNET trailing\n", ""},
        CheckCase{"BlankLinesAndEmptyFile", "\n   \n\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Check, BundledExampleHasOneFault) {
    TempDir dir;
    fs::create_directories(dir.path() / "DATA/demo");
    fs::copy_file(fs::path(VELMORA_EXAMPLES) / "DATA/demo/demo.net",
                  dir.path() / "DATA/demo/demo.net");
    const auto result = runVelmora(dir.path(), {"--check", "demo"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "./DATA/demo/demo.net:8: " + kSinkBeforeSource + "\n");
}

// The Source comes last, so none of the 100000 sink findings can be settled before the end of the
// net, and they must come out in file order even so.
TEST(Check, ManyFaultsInOneNetStayInOrder) {
    // More findings wait for their net's end than are held in memory.
    constexpr int kSinks = 100000;
    std::string net = "NET a\n";
    std::string expected;
    for (int i = 0; i < kSinks; ++i) {
        net += "Sink k 1 2\n";
        expected += at(i + 2, kSinkBeforeSource);
    }
    net += "Source s 1 2\nENDNET\n";
    TempDir dir;
    writeFile(dir.path() / "DATA/c/c.net", net);
    const auto result = runVelmora(dir.path(), {"--check", "c"});
    EXPECT_EQ(result.status, 3);
    // EXPECT_EQ would print both strings on a mismatch, and each is about ten megabytes long.
    EXPECT_TRUE(result.out == expected) << "output differs";
}

// Runs that end before there is a finding. Status 1 is a faulty command line, status 2 an input
// that cannot be read.
TEST(Check, CommandLine) {
    TempDir dir;
    auto result = runVelmora(dir.path(), {"--check", "nope"});
    EXPECT_EQ(result.status, 2);
    // A missing net file is announced on standard output, and standard error stays empty.
    EXPECT_EQ(result.out, "no file : ./DATA/nope/nope.net\n");
    EXPECT_EQ(result.err, "");

    result = runVelmora(dir.path(), {"--check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "velmora: a circuit NAME must follow the options\nTry 'velmora --help'.\n");

    // A directory in the place of the net file exists, so this is not the "no file" case: the
    // status is 2 again, but the message goes to standard error with the system's reason.
    fs::create_directories(dir.path() / "DATA/d/d.net");
    result = runVelmora(dir.path(), {"--check", "d"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: ./DATA/d/d.net: Is a directory\n");
}

// Ten findings against a limit of three push the store past its memory. The second round reuses
// the same object, which shows that release leaves it empty and ready for more; its lines run from
// 101 to 110, so anything left over from the first round would show.
TEST(PendingFindings, SpillsBeyondMemoryAndReplaysInOrder) {
    PendingFindings pending(3);
    std::vector<std::uint64_t> released;
    const auto collect = [&](const Finding& f) { released.push_back(f.line); };
    for (std::uint64_t round = 0; round < 2; ++round) {
        // collect appends to this vector through a reference, so the first round's lines must go
        // before the second is compared.
        released.clear();
        for (std::uint64_t line = 1; line <= 10; ++line) {
            ASSERT_TRUE(pending.add({line + round * 100, Fault::secondSource, 0, 0}));
        }
        ASSERT_TRUE(pending.release(collect));
        EXPECT_TRUE(pending.empty());
        std::vector<std::uint64_t> expected;
        for (std::uint64_t line = 1; line <= 10; ++line) expected.push_back(line + round * 100);
        EXPECT_EQ(released, expected) << "round " << round;
    }
}

}  // namespace
