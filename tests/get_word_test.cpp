/*
 * Checks that get_word cuts a string at one given character and drops empty pieces, so delimiters
 * in a row or at either end add no words. One parameterized test runs over a table of cases and
 * compares the whole result, order included.
 */
#include "net/get_word.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    // A std::string built with an explicit length can carry a NUL byte, where a plain literal
    // would stop at it.
    std::string text;
    char delimiter;
    std::vector<std::string> words;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class GetWord : public testing::TestWithParam<SplitCase> {};

TEST_P(GetWord, SplitsAtRunsOfTheDelimiter) {
    EXPECT_EQ(get_word(GetParam().text, GetParam().delimiter), GetParam().words);
}

// Only the case's own delimiter splits: with ',' the text "a, b, c)" keeps its spaces, giving "a",
// " b" and " c)".
INSTANTIATE_TEST_SUITE_P(
    Table, GetWord,
    testing::Values(SplitCase{"TwoWords", "NET net1", ' ', {"NET", "net1"}},
                    SplitCase{"SurroundingAndRepeatedSpaces",
                              "   Sink  k2   0.05 0.0003  ",
                              ' ',
                              {"Sink", "k2", "0.05", "0.0003"}},
                    SplitCase{"CommaKeepsSpaces", "a, b, c)", ',', {"a", " b", " c)"}},
                    SplitCase{"RepeatedCommas", "a,,b", ',', {"a", "b"}},
                    SplitCase{"NoDelimiter", "abc", ' ', {"abc"}},
                    SplitCase{"TabStaysInWord", "x\ty z", ' ', {"x\ty", "z"}},
                    SplitCase{"CarriageReturnStays", "ENDNET\r", ' ', {"ENDNET\r"}},
                    SplitCase{
                        "NulStays", std::string("a\0b c", 5), ' ', {std::string("a\0b", 3), "c"}},
                    SplitCase{"Empty", "", ' ', {}}, SplitCase{"OnlyDelimiters", ",,,", ',', {}},
                    SplitCase{"SingleCharacterWords", " a b ", ' ', {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
