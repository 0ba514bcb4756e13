/*
 * Runs net text through convertNetToTree by way of real files and compares the resulting tree text
 * byte for byte. Each test owns a PinCounters and passes it by reference, so the numbering state
 * outlives a single conversion and can be checked afterwards. Several tests vary the reader's
 * block size, since where a block cuts the input must not show in the tree. The last test compares
 * the conversion's counters with those worked out by tallyPins and countersAfter from the same
 * text.
 */
#include "tree/net_to_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "test_support.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string& kHeader = testing_support::kTreeHeaderOfC;

struct Converted {
    std::optional<Failure> failure;
    std::string tree;
};

// Leaves the caller's counters advanced by the pins converted. A failure still returns the tree
// written up to it, as the flush does not depend on the outcome.
Converted convert(const std::string& net, PinCounters& counters,
                  std::size_t blockSize = LineReader::kDefaultBlockSize) {
    TempDir dir;
    writeFile(dir.path() / "c.net", net);
    const int in = ::open((dir.path() / "c.net").c_str(), O_RDONLY);
    const int out = ::open((dir.path() / "c.tre").c_str(), O_WRONLY | O_CREAT, 0644);
    LineReader reader(in, blockSize);
    OutputBuffer tree(out);
    Converted result{convertNetToTree(reader, "c.net", "c", tree, counters), ""};
    // The flush has to come before the file is read back, or pins still in the buffer would be
    // missing from result.tree.
    EXPECT_TRUE(tree.flush());
    ::close(in);
    ::close(out);
    result.tree = readFile(dir.path() / "c.tre");
    return result;
}

TEST(NetToTree, CountersCarryFromOneConversionToTheNext) {
    PinCounters counters;
    convert("Source s 0 0\n", counters);
    // pinCount is the number the next pin will get: the source took 1, so 2 follows.
    EXPECT_EQ(counters.pinCount, 2);
    EXPECT_EQ(counters.sourcePin, 1);
    const auto second = convert("Sink k 0 0\nSource s 0 0\n", counters);
    // The sink comes before its net's source, so its last field is 1, the source left by the first
    // call. The source then takes 3.
    EXPECT_EQ(second.tree, kHeader + "Pin\t2\tsink\t0\t0\t1\nPin\t3\tsource\t0\t0\t0\n");
    EXPECT_EQ(counters.pinCount, 4);
    EXPECT_EQ(counters.sourcePin, 3);
}

TEST(NetToTree, PinNumbersCarryAcrossEveryDigitCount) {
    // Each run numbers 120 pins. From 9 it passes 10 and 100, from 99990 it reaches 100109, and
    // from -3 it goes through zero; 2147483000 ends at 2147483119, still in range.
    for (const std::int32_t start : {1, 9, 99990, 999999999, 2147483000, -3}) {
        PinCounters counters{start, 0};
        std::string net = "Source s 0 0\n";
        std::string expected = kHeader + "Pin\t" + std::to_string(start) + "\tsource\t0\t0\t0\n";
        for (std::int32_t number = start + 1; number < start + 120; ++number) {
            net += "Sink k 0 0\n";
            expected +=
                "Pin\t" + std::to_string(number) + "\tsink\t0\t0\t" + std::to_string(start) + "\n";
        }
        EXPECT_EQ(convert(net, counters).tree, expected) << "from " << start;
    }
}

TEST(NetToTree, StopsWhenPinNumbersRunOutInsteadOfWrapping) {
    PinCounters counters{std::numeric_limits<std::int32_t>::max() - 1, 0};
    const auto result = convert("Source s 0 0\nSink k 0 0\n", counters);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->file, "c.net");
    EXPECT_EQ(result.failure->line, 2u);
    EXPECT_EQ(result.failure->reason, "pin count out of range: more pins than can be numbered");
    EXPECT_EQ(result.tree, kHeader + "Pin\t2147483646\tsource\t0\t0\t0\n");
}

// With a tiny block every line is too long to hold and is read through its
// digest: the tree must not change.
// A file of lone carriage returns converts as its twin with line feeds,
// however the blocks cut it, long lines included; a byte-order mark is skipped.
TEST(NetToTree, LoneCarriageReturnsAndAByteOrderMark) {
    const std::string lf =
        "NET n1\nSource s 1 2\n\n   Sink k 3 4 with more words\nENDNET\nNET a-longer-name\n"
        "Sink k2 5 6\r\nENDNET";
    std::string cr = lf;
    for (std::size_t at = 0; (at = cr.find('\n', at)) != std::string::npos;) {
        // A line feed that follows a carriage return stays, so the pair after "Sink k2 5 6" is
        // still one line end.
        if (at == 0 || cr[at - 1] != '\r') cr[at] = '\r';
        ++at;
    }
    PinCounters lfCounters;
    const auto expected = convert(lf, lfCounters);
    // Shows that the reference tree holds real pins before others are compared with it. The second
    // net has no source, so k2 keeps parent 1, and 5 and 6 are scaled to 50000 and 60000.
    ASSERT_NE(expected.tree.find("Pin\t3\tsink\t50000\t60000\t1"), std::string::npos);
    for (std::size_t blockSize : {1, 2, 3, 5, 7, 9, 64, 1 << 20}) {
        PinCounters counters;
        EXPECT_EQ(convert(cr, counters, blockSize).tree, expected.tree)
            << "block size " << blockSize;
        PinCounters bomCounters;
        EXPECT_EQ(convert("\xEF\xBB\xBF" + lf, bomCounters, blockSize).tree, expected.tree)
            << "block size " << blockSize;
        // Line ends among the first bytes, which are read ahead for the mark.
        PinCounters leadingCounters;
        EXPECT_EQ(convert("\r\n\r" + cr, leadingCounters, blockSize).tree, expected.tree)
            << "block size " << blockSize;
    }
}

TEST(NetToTree, LongLinesConvertAsIfHeldWhole) {
    // Malformed numbers and missing fields have no expected value here: both ways of reading must
    // simply agree on them.
    const std::string net =
        "NET   net-one  extra\r\n  Source s1 0.0125   -0.0003 more\nSink k 12abc 1e3\r\n"
        "Sink k2 5\nSink\tk3 1 2\nSINK k4 1 2\nENDNET\r\nNET a\r b\nNET\nSource s -0 \r\n"
        "Sink k 0x1p-4 +.5\rjunk\nENDNET";
    PinCounters wholeCounters;
    const auto whole = convert(net, wholeCounters);
    for (std::size_t blockSize : {1, 2, 7}) {
        PinCounters counters;
        const auto digested = convert(net, counters, blockSize);
        EXPECT_EQ(digested.tree, whole.tree) << "block size " << blockSize;
        EXPECT_FALSE(digested.failure);
    }
}

// The first pass that gives chunks their starting counters must see exactly
// the pins that the conversion numbers.
TEST(NetToTree, TallyCountsWhatTheConversionNumbers) {
    const std::string net =
        "Sink\r\nSink\r\r\nSource\rx\n  Source s 1 2\nSINK k 1 2\nSinks k\nSink\tk 1 2\n\n"
        "Source\n" +
        std::string(80, ' ') + "Sink k 1 2\nNET Sink\nSink k 1 2 \r\nSource";
    // Starting away from the defaults shows that the tally is added to the given counters. The
    // last line is a source and the eighth pin, so sourcePin ends at 12 and pinCount at 13.
    PinCounters counters{5, 3};
    const auto converted = convert(net, counters);
    ASSERT_FALSE(converted.failure);
    // Whole lines as the reader hands them out: lone carriage returns made line
    // feeds, the last line given its line feed.
    std::string asRead = net + "\n";
    for (std::size_t at = 0; (at = asRead.find('\r', at)) != std::string::npos; ++at) {
        // The line feed appended above keeps at + 1 inside the string. In "\r\r\n" the first
        // return becomes a line end and the second stays with its line feed.
        if (asRead[at + 1] != '\n') asRead[at] = '\n';
    }
    const PinTally tally = tallyPins(asRead);
    EXPECT_EQ(tally.lines, 15u);
    const PinCounters after = countersAfter({5, 3}, tally);
    EXPECT_EQ(after.pinCount, counters.pinCount);
    EXPECT_EQ(after.sourcePin, counters.sourcePin);
    EXPECT_EQ(counters.pinCount, 5 + 8);  // lines 1, 2, 4, 6, 11, 12, 14 and 15
}

}  // namespace
