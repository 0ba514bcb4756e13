// The routines under the design readers: words of LEF/DEF text, exact
// decimals, and the net-file coordinates that read back exactly.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "design/design_number.h"
#include "design/net_coordinate_writer.h"
#include "design/orientation.h"
#include "design/token_reader.h"
#include "net/coordinate.h"

namespace {

// Writing leaves the file position at the end, so it is set back to 0; otherwise the reader would
// find nothing. The caller owns the descriptor and closes it.
int memoryFile(const std::string& content) {
    const int fd = ::memfd_create("design", 0);
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// The defaulted comparison lets whole vectors of words be checked with one EXPECT_EQ.
struct Word {
    std::string text;
    std::uint64_t line;
    bool operator==(const Word&) const = default;
};

// GoogleTest finds this by its name and argument type, so it must stay in Word's namespace.
// PrintToString shows a newline inside a word as an escape, which keeps failures readable.
void PrintTo(const Word& word, std::ostream* os) {
    *os << "{" << testing::PrintToString(word.text) << ", " << word.line << "}";
}

std::vector<Word> wordsOf(const std::string& text, bool lineEnds, std::size_t wordLimit) {
    const int fd = memoryFile(text);
    TokenReader in(fd, "t.def", lineEnds, wordLimit);
    std::vector<Word> words;
    // An empty word marks the end of the input. Each view is copied into a string before next() is
    // called again, and line() is asked right after the word it belongs to.
    for (std::string_view word = in.next(); !word.empty(); word = in.next()) {
        words.push_back({std::string(word), in.line()});
    }
    ::close(fd);
    return words;
}

TEST(TokenReader, CommentsQuotesAndLines) {
    const std::string text =
        "A  b\t; # comment ; \"x\n"
        "PROPERTY p \"a ; # \\\" b\" ;\n"
        "  \"two\nlines\" END# not a comment\n"
        "last";
    const std::vector<Word> expected = {{"A", 1},    {"b", 1},
                                        {";", 1},    {"PROPERTY", 2},
                                        {"p", 2},    {"\"a ; # \\\" b\"", 2},
                                        {";", 2},    {"\"two\nlines\"", 3},
                                        {"END#", 4}, {"not", 4},
                                        {"a", 4},    {"comment", 4},
                                        {"last", 5}};
    // The same words whether or not they cross the reader's block boundaries.
    for (const std::size_t limit : {std::size_t{16}, TokenReader::kDefaultWordLimit}) {
        EXPECT_EQ(wordsOf(text, false, limit), expected) << limit;
    }
}

TEST(TokenReader, LineEndsForLineBasedFiles) {
    // The empty second line yields nothing, the comment does not swallow its line's end, and the
    // last line gets an end although the text has no final newline.
    const std::vector<Word> expected = {{"a", 1}, {"b", 1}, {"\n", 1}, {"c", 3}, {"\n", 3}};
    EXPECT_EQ(wordsOf("a b # c\n\n c", true, 1024), expected);
}

TEST(TokenReader, WordsLongerThanTheLimitAndUnclosedQuotesAreErrors) {
    for (const auto& [text, reason] : std::vector<std::pair<std::string, std::string>>{
             {"ok\n" + std::string(40, 'x') + " y", "t.def:2: word too long (over 32 bytes)"},
             {"ok\n\"open ; ", "t.def:2: file ends inside a quoted string"}}) {
        try {
            wordsOf(text, false, 32);
            ADD_FAILURE() << text;
        } catch (const DesignError& error) {
            const Failure& f = error.failure();
            EXPECT_EQ(f.file + ":" + std::to_string(f.line) + ": " + f.reason, reason);
        }
    }
}

TEST(Geometry, ExactDecimals) {
    EXPECT_EQ(parseMicro("12"), 12000000);
    EXPECT_EQ(parseMicro("-0.065"), -65000);
    EXPECT_EQ(parseMicro("+3."), 3000000);
    EXPECT_EQ(parseMicro(".5"), 500000);
    EXPECT_EQ(parseMicro("0.000001"), 1);
    // Seven decimals are refused rather than rounded, so a value is either exact in millionths or
    // absent.
    for (const char* bad :
         {"", "-", ".", "1e3", "0.0000001", "1,5", "12a", "1000000000000", "--1"}) {
        EXPECT_EQ(parseMicro(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(parseWhole("-120"), -120);
    EXPECT_EQ(parseWhole("1.0"), std::nullopt);
}

TEST(Geometry, TreeCoordinatesTruncateTowardZero) {
    EXPECT_EQ(treeCoordinate(58459355, 100000), 5845935);  // 584.59355
    EXPECT_EQ(treeCoordinate(-58459355, 100000), -5845935);
    EXPECT_EQ(treeCoordinate(1, 20000), 0);  // half a tree unit
    // Tree units are ten-thousandths: 214748.3647 gives 2147483647, the largest that fits. One
    // step more is refused, yet its negative still fits, since INT32_MIN lies one further from
    // zero.
    EXPECT_EQ(treeCoordinate(__int128{214748} * 10000 + 3647, 10000), INT32_MAX);
    EXPECT_EQ(treeCoordinate(__int128{214748} * 10000 + 3648, 10000), std::nullopt);
    EXPECT_EQ(treeCoordinate(-(__int128{214748} * 10000 + 3648), 10000), INT32_MIN);
}

TEST(Geometry, NetCoordinatesReadBackExactly) {
    // 5845935 is written with an extra 5 because the reader multiplies by 10000 and truncates:
    // 584.59355 gives 5845935.5, well clear of the next lower unit. Trailing zeros are left out.
    const std::vector<std::pair<std::int32_t, std::string>> table = {{0, "0"},
                                                                     {10000, "1"},
                                                                     {-15, "-0.0015"},
                                                                     {5845935, "584.59355"},
                                                                     {-5845935, "-584.59355"},
                                                                     {5845900, "584.59"},
                                                                     {INT32_MAX, "214748.3647"}};
    for (const auto& [tree, text] : table) {
        char out[kNetCoordinateRoom + 16];
        EXPECT_EQ(std::string(out, writeNetCoordinate(out, tree)), text);
    }
    // Every value reads back as itself and lies within a tree unit of it.
    std::mt19937 random(7);
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 200000; ++i) {
        // The first half steps by 7 from -350000 to 349993, close around zero and on both signs;
        // the second half draws from the whole 32-bit range.
        const std::int32_t tree = i < 100000 ? i * 7 - 350000 : any(random);
        char out[kNetCoordinateRoom + 16];
        const std::string text(out, writeNetCoordinate(out, tree));
        ASSERT_EQ(static_cast<std::int64_t>(std::trunc(parseReal(text) * 10000.0)), tree) << text;
        // Long double keeps this check's own rounding small beside the one unit allowed.
        ASSERT_LT(std::fabs(std::stold(text) * 10000 - tree), 1.0L) << text;
    }
}

}  // namespace
