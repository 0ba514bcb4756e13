/*
 * Runs LineReader on small temporary files and compares the text it hands out with tables of
 * expected lines. Block sizes are the main lever: with a block large enough for the lines they
 * come out unchanged, while a tiny block makes the reader cut lines down to the words that matter.
 * Most tests go through readThrough, which drains the reader, joins its runs and checks how each
 * run ends, so the tables need to state just input and output. Read errors are tested on a reader
 * built directly, because readThrough expects none.
 */
#include "net/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

struct ReadResult {
    std::string joined;  // every run handed out, joined
    // Taken once nextLines has returned false. That return covers both the end of the input and an
    // overlong word, so this flag tells them apart.
    bool wordTooLong = false;
};

// Reads `content` through a LineReader and checks that every run it hands out
// is made of whole lines.
ReadResult readThrough(const std::string& content, std::size_t blockSize,
                       std::size_t wordLimit = LineReader::kDefaultWordLimit) {
    TempDir dir;
    writeFile(dir.path() / "in", content);
    const int fd = ::open((dir.path() / "in").c_str(), O_RDONLY);
    LineReader reader(fd, blockSize, wordLimit);
    ReadResult result;
    std::string_view lines;
    while (reader.nextLines(lines)) {
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), '\n');
        result.joined += lines;
    }
    // A false return from nextLines can also mean a failed read. A word over the limit is no such
    // failure, so this holds for the overlong cases as well.
    EXPECT_TRUE(reader.failure().empty());
    result.wordTooLong = reader.wordTooLong();
    ::close(fd);
    return result;
}

// Both parameterized suites share this type: content is what the file holds, lines is the joined
// output expected at every block size the suite tries.
struct LinesCase {
    const char* name;
    std::string content;
    std::string lines;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeLines : public testing::TestWithParam<LinesCase> {};

// Lines that fit the block come out exactly as they are, wherever the block
// edges fall.
TEST_P(WholeLines, HandsOutEveryLineUnchanged) {
    // The longest line in the table, "Source s1 1 2" with its line feed, has 14 bytes and fits in
    // 24. The straddling case has 42 bytes in all, so it cannot fit in one 24-byte block but does
    // in the two larger ones.
    for (std::size_t blockSize : {24, 64, 1 << 20}) {
        EXPECT_EQ(readThrough(GetParam().content, blockSize).joined, GetParam().lines)
            << "block size " << blockSize;
    }
}

// A carriage return directly before a line feed stays; a lone one becomes a line feed. So
// "ab\rcd\r\n\rx\r" gives "ab\n", "cd\r\n", an empty line and "x\r\n", the last one keeping its
// carriage return and gaining a line feed. The byte-order mark is dropped only at the very start.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeLines,
    testing::Values(
        LinesCase{"Empty", "", ""},
        LinesCase{"LastLineWithoutLineFeedGetsOne", "ab\ncd", "ab\ncd\n"},
        LinesCase{"EmptyLinesKept", "\n\nx\n", "\n\nx\n"},
        LinesCase{"CarriageReturnsBeforeLineFeedsUntouched", "ab\r\ncd\r", "ab\r\ncd\r\n"},
        LinesCase{"LoneCarriageReturnsEndLines", "ab\rcd\r\n\rx\r", "ab\ncd\r\n\nx\r\n"},
        LinesCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFNET a\n\xEF\xBB\xBF\n",
                  "NET a\n\xEF\xBB\xBF\n"},
        LinesCase{"LinesStraddleBlockEdges", "NET net1\nSource s1 1 2\nSink k1 3 4\nENDNET\n",
                  "NET net1\nSource s1 1 2\nSink k1 3 4\nENDNET\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class LongLines : public testing::TestWithParam<LinesCase> {};

// A line longer than the block is never held: only the words the readers of
// net files use are handed out, closed by a space.
TEST_P(LongLines, KeepOnlyTheWordsThatAreRead) {
    // Every line in this table is longer than 8 bytes with its line end, so none fits even the
    // largest of these blocks.
    for (std::size_t blockSize : {1, 3, 8}) {
        EXPECT_EQ(readThrough(GetParam().content, blockSize).joined, GetParam().lines)
            << "block size " << blockSize;
    }
}

// Pin names become "-" so that the coordinates stay the third and fourth words. Only spaces part
// words: "Sink\tk1 1 2" starts with the single word "Sink\tk1", which is no keyword, and so loses
// its coordinates.
INSTANTIATE_TEST_SUITE_P(
    Table, LongLines,
    testing::Values(
        LinesCase{"NetKeepsItsName", "  NET  long-net-name and more\n", "NET long-net-name \n"},
        LinesCase{"PinKeepsCoordinatesNotName", "Sink pin-name 1.5 -2e3 extra words\n",
                  "Sink - 1.5 -2e3 \n"},
        LinesCase{"SourceWithTooFewWords", "Source only-a-name\n", "Source - \n"},
        LinesCase{"OtherLinesKeepTheirFirstWord", "comment with many words\n", "comment \n"},
        LinesCase{"FirstWordCutShort", std::string(40, 'x') + " y\n", std::string(16, 'x') + " \n"},
        LinesCase{"LineEndCarriageReturnDropped", "NET name\r\nSink k 1 2\r",
                  "NET name \nSink - 1 2 \n"},
        LinesCase{"InnerCarriageReturnEndsTheLine", "NET name\r a-longer-tail\n",
                  "NET name \na-longer-tail \n"},
        LinesCase{"TabGluedKeywordStaysOneWord", "Sink\tk1 1 2\n", "Sink\tk1 \n"},
        LinesCase{"OnlySpaces", "                \nNET longer-name\n", " \nNET longer-name \n"},
        LinesCase{"LongLineWithoutLineFeed", "NET some-name", "NET some-name \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 100-byte line exceeds the 32-byte block and shrinks to its first 16 bytes and a space, while
// its short neighbours must not be treated the same way.
TEST(LongLines, ShortLinesAroundALongOneStayWhole) {
    const std::string junk(100, 'j');
    EXPECT_EQ(readThrough("ab\n" + junk + "\ncd\n", 32).joined,
              "ab\n" + junk.substr(0, 16) + " \ncd\n");
}

TEST(LongLines, KeptWordBeyondTheLimitStopsReading) {
    // The limit is 10 here, and a word of exactly 10 bytes passes. It applies to net names and
    // coordinates; an overlong pin name is replaced and an overlong first word is cut, so neither
    // sets the flag.
    const struct {
        std::string content;
        bool tooLong;
    } cases[] = {
        {"NET 1234567890\nx\n", false},
        {"NET 12345678901\nx\n", true},
        {"Sink 123456789012345 1 1234567890\n", false},  // the pin name is not kept
        {"Sink k 1 12345678901\n", true},
        {"junk-far-longer-than-the-limit but not kept\n", false},
    };
    for (const auto& c : cases) {
        const auto result = readThrough(c.content, 4, 10);
        EXPECT_EQ(result.wordTooLong, c.tooLong) << c.content;
        // Nothing may come out for the offending line, not even the words before the long one,
        // such as "Sink" in the fourth case.
        if (c.tooLong) {
            EXPECT_EQ(result.joined, "");
        }
    }
}

TEST(LineReader, ReportsReadErrors) {
    TempDir dir;
    // Opening a directory for reading succeeds, and the read itself then fails with EISDIR, so the
    // error arises inside nextLines.
    const int fd = ::open(dir.path().c_str(), O_RDONLY);
    LineReader reader(fd);
    std::string_view lines;
    EXPECT_FALSE(reader.nextLines(lines));
    EXPECT_EQ(reader.failure(), std::strerror(EISDIR));
    ::close(fd);
}

}  // namespace
