/*
 * Holds the readers that turn words into numbers to std::atof, bit for bit, and the scaled 32-bit
 * coordinate to a table of truncated and refused values. Fixed lists cover the edges, and seeded
 * generators add 200000 words per run that come out the same each time. A fast reader may decline
 * a word by returning no value, so some tests also count how many it took. Words are also read
 * with junk behind them and from buffers that end with the word, because bytes past the end must
 * not affect an answer.
 */
#include "net/coordinate.h"

#include "design/design_number.h"
#include "design/net_coordinate_writer.h"
#include "design/orientation.h"
#include "net/first_word.h"
#include "net/plain_decimal.h"
#include "net/record_scanner.h"
#include "routing/topology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// Bit-for-bit equality, so that -0.0 and 0.0 differ and NaN equals NaN.
void expectSameDouble(double actual, double expected, const std::string& word) {
    // Handled before the bit comparison, since two NaNs may differ in sign or payload bits and
    // still both be right.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << "'" << word << "'";
        return;
    }
    std::uint64_t a;
    std::uint64_t e;
    std::memcpy(&a, &actual, sizeof a);
    std::memcpy(&e, &expected, sizeof e);
    EXPECT_EQ(a, e) << "'" << word << "': " << actual << " vs atof " << expected;
}

// An empty `scaled` means out of range. That is not the same as a word without a number, which
// scales to 0.
struct ScaleCase {
    const char* word;
    std::optional<std::int32_t> scaled;
};

// The product is formed in double and then cut toward zero, so the nearest decimal answer is not
// always the expected one: 0.0003 * 10000 comes to just under 3 and gives 2, and 12.3456 gives
// 123455.
TEST(ScaleCoordinate, TruncatesTheDoubleProductAndRejectsOutOfRange) {
    // The range test applies after truncation: 214748.36479 becomes 2147483647.9 and still fits,
    // while 214748.3648 is one too many. An exponent without digits is dropped, so "1e+" reads as
    // 1. The lowest value is written as a subtraction because 2147483648 does not fit an int.
    const ScaleCase cases[] = {
        {"0.0003", 2},
        {"-0.0003", -2},
        {"-0.00009", 0},
        {"0.0125", 125},
        {"12.3456", 123455},
        {"1.005", 10049},
        {"0.0071", 71},
        {"214748.3647", 2147483647},
        {"214748.36479", 2147483647},
        {"-214748.3648", -2147483647 - 1},
        {"-214748.36489", -2147483647 - 1},
        {"214748.3648", std::nullopt},
        {"-214748.3649", std::nullopt},
        {"1e300", std::nullopt},
        {"inf", std::nullopt},
        {"-INFINITY", std::nullopt},
        {"nan", std::nullopt},
        {"1e-400", 0},
        {"", 0},
        {"abc", 0},
        {"12abc", 120000},
        {"1e", 10000},
        {"1e+", 10000},
        {"+5", 50000},
        {"\t7", 70000},
        {"0x1p-4", 625},
        {"-0x10", -160000},
        {"-.5", -5000},
        {"5.", 50000},
        {".", 0},
        {"-", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleWord(c.word), c.scaled) << "'" << c.word << "'";
    }
}

TEST(ParseReal, HandPickedWordsMatchAtof) {
    // Values where a shortcut would round wrongly. 9007199254740993 is 2^53 + 1, halfway between
    // two doubles, and goes to the even one. 1e22 is the last power of ten that a double holds
    // exactly, and 1e23 is the first that it does not. 4.9e-324 is the smallest subnormal, and
    // 2.2250738585072011e-308 lies just below the smallest normal number. "3e+2x" must stop at the
    // x and give 300.
    const char* words[] = {"0.0003",
                           "12.3456",
                           "1.005",
                           "9007199254740993",
                           "9007199254740992.5",
                           "0.1e1",
                           "123456789012345678",
                           "1234567890123456789",
                           "12345678901234567890",
                           "0.000000000000000000000001",
                           "1e22",
                           "1e23",
                           "4.9e-324",
                           "2.2250738585072011e-308",
                           "1.7976931348623157e308",
                           "00000000000000000000000001.5",
                           "-0",
                           "-0.0e5",
                           "1.5e-0",
                           "3e+2x",
                           "0X1P3",
                           "-nan",
                           "infinity",
                           " 5",
                           "\v3",
                           "1e99999999999"};
    for (const char* word : words) expectSameDouble(parseReal(word), std::atof(word), word);
}

TEST(ParseReal, NulEndsTheWordAsInACString) {
    // The literal is split because "\034" would be a single octal escape. The length 5 is passed
    // because the constructor would otherwise stop at the NUL and never store the 3 and 4.
    const std::string word(
        "12\0"
        "34",
        5);
    EXPECT_EQ(parseReal(word), 12.0);
}

// Random words of the kinds a net file holds, and many it should not.
std::string randomWord(std::mt19937_64& random) {
    static const std::string pieces[] = {"-",   "+",   ".",   "e", "E",  "e-", "e+", "0x", "x",
                                         "p-2", "inf", "nan", " ", "\t", "a",  "0",  "00"};
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> length(0, 24);
    std::string word;
    // One to four parts. Digit runs and pieces join in any order, which gives words such as
    // "12e-7" as well as nonsense such as "x..".
    const int parts = 1 + kind(random) % 4;
    for (int part = 0; part < parts; ++part) {
        if (kind(random) < 7) {
            // A run may be empty, so the word can be empty too. At the other end, 24 digits are
            // more than a 64-bit integer can hold.
            const int count = length(random);
            for (int i = 0; i < count; ++i) word += static_cast<char>('0' + digit(random));
        } else {
            word += pieces[random() % std::size(pieces)];
        }
    }
    return word;
}

std::string randomCoordinate(std::mt19937_64& random) {
    std::uniform_int_distribution<int> whole(0, 20);
    std::uniform_int_distribution<int> decimals(0, 8);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string word = random() % 10 == 0 ? "-" : "";
    // The point is written even when no decimals follow, so "7." occurs. With at most two digits
    // before it and eight after, the words stay within what the fast readers take.
    word += std::to_string(whole(random)) + ".";
    for (int i = decimals(random); i > 0; --i) word += static_cast<char>('0' + digit(random));
    return word;
}

TEST(ParseReal, MatchesAtofOnGeneratedWords) {
    std::mt19937_64 random(20261215);
    int fastPathHits = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string word = i % 2 == 0 ? randomWord(random) : randomCoordinate(random);
        expectSameDouble(parseReal(word), std::atof(word.c_str()), word);
        if (parsePlainDecimal(word)) ++fastPathHits;
        // Stops at the first bad word, as one fault could otherwise print thousands of messages.
        if (HasFailure()) return;
    }
    // Every plain coordinate should take the fast path.
    EXPECT_GT(fastPathHits, 100000);
}

// The in-place readers look past the word's end: put junk there to prove that
// only the word counts.
std::string withJunkAfter(const std::string& word, std::mt19937_64& random) {
    std::string buffer = word;
    // Any byte value can turn up here, digits and points included, so a reader that runs past the
    // word would often change its result.
    for (std::size_t i = 0; i < kScannerPadding; ++i) buffer += static_cast<char>(random());
    return buffer;
}

// The word as the scanner hands it out of a line, junk after it; a word with
// a space or line feed in it is no plain decimal.
std::optional<double> plainValueInPlace(const std::string& word, std::mt19937_64& random) {
    // The scanner would split such a word, or find none, so it is left out rather than compared in
    // part.
    if (word.empty() || word.find_first_of(" \n\r") != std::string::npos) return std::nullopt;
    std::string buffer(1, ' ');
    // The layout is a space, the word, a space, junk, a line feed and zero padding. Scanning
    // starts at offset 1, on the word itself. The space after the word ends it, and the line feed
    // gives the line an end even if the junk holds none.
    buffer.append(withJunkAfter(word + " ", random)).append("\n");
    buffer.append(kScannerPadding, '\0');
    RecordScanner scan(buffer.data() + 1);
    const PaddedWord scanned = scan.word();
    // Makes sure the scanner handed out the whole word; otherwise the value would be compared with
    // atof of a different text.
    EXPECT_EQ(std::string_view(scanned), word);
    const auto decimal = readPlainDecimal(scanned);
    return decimal ? std::optional<double>(decimal->value()) : std::nullopt;
}

TEST(PlainDecimal, MatchesAtofOnGeneratedWords) {
    std::mt19937_64 random(20261216);
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string word = i % 2 == 0 ? randomWord(random) : randomCoordinate(random);
        // No value means that the reader declined the word, which is no error here; what it does
        // accept must match atof exactly.
        if (const auto value = plainValueInPlace(word, random)) {
            expectSameDouble(*value, std::atof(word.c_str()), word);
            ++taken;
        }
        if (HasFailure()) return;
    }
#if defined(__SSE2__)
    EXPECT_GT(taken, 100000);  // every plain coordinate reads in place
#endif
}

TEST(PlainDecimal, HandPickedWords) {
    std::mt19937_64 random(1);
    // Reaches the accepted limits: "1234567.12345678" has seven digits before the point and eight
    // after. Without SSE2 the reader may decline these words, but a value it does return must
    // still be right.
    for (const char* word :
         {"0.0003", "-0.00009", "12.3456", "1.005", "214748.3647", "-214748.3648", "7", "-7", ".5",
          "-.5", "5.", "0", "-0", "1234567.12345678", "1234567", "0.00000001", "19.999999"}) {
        const auto value = plainValueInPlace(word, random);
#if defined(__SSE2__)
        ASSERT_TRUE(value) << word;
#endif
        if (value) expectSameDouble(*value, std::atof(word), word);
    }
    // One step past the limits: "12345678.5" has eight digits before the point and "1.123456789"
    // nine after. These must be declined on each platform. The empty word is turned away by the
    // helper and never reaches the reader.
    for (const char* word : {"", "-", ".", "-.", "1.2.3", "1e5", "+1", "12345678.5", "1.123456789",
                             "0x10", "1\t", "12345678901234567"}) {
        EXPECT_FALSE(plainValueInPlace(word, random)) << word;
    }
}

// Declining does not mean that the word is bad: "+1", "0x1" and "1e23" are numbers to strtod, but
// their form is outside this reader's.
TEST(ParsePlainDecimal, LeavesEverythingButPlainDecimalsToStrtod) {
    for (const char* word : {"+1", " 1", "\t1", "0x1", "-0x1", "0X1", "inf", "-nan", ".", "-.", "-",
                             "", "a1", "12345678901234567890", "1e23", "1e-23"}) {
        EXPECT_FALSE(parsePlainDecimal(word)) << "'" << word << "'";
    }
}

}  // namespace

namespace {

// Every reader that takes a std::string_view, on exact-size heap copies: under
// the sanitizers (make test-sanitize) a read past the end fails the run; here
// the answers must equal those for the same word with room after it.
TEST(WordReaders, SafeOnExactSizeBuffers) {
    for (const std::string word :
         {"", "-", "7", "-1.5", "0.0125", "12345678.12345678", "Sink", "Source", "NET", "ENDNET",
          "sink", "\tSource", "1e300", "0x1p-4", "-2147483648", "214748.3647", "nan", "+.5",
          "123456789012345678"}) {
        const std::unique_ptr<char[]> exact(new char[std::max<std::size_t>(word.size(), 1)]);
        std::memcpy(exact.get(), word.data(), word.size());
        const std::string_view view(exact.get(), word.size());
        // Nines follow the word, so a reader that ignores the view's length would take "7" for
        // 7999... and disagree with the exact copy.
        const std::string roomy = word + std::string(64, '9');
        const std::string_view padded(roomy.data(), word.size());
        EXPECT_EQ(coordinateOf(view), coordinateOf(padded)) << word;
        EXPECT_EQ(scaleWord(view), scaleWord(padded)) << word;
        EXPECT_EQ(isWhollyANumber(view), isWhollyANumber(padded)) << word;
        // Compares only whether there was an answer; the value itself is covered by the parseReal
        // comparison below.
        EXPECT_EQ(parsePlainDecimal(view).has_value(), parsePlainDecimal(padded).has_value())
            << word;
        const double a = parseReal(view), b = parseReal(padded);
        // NaN is unequal to itself, so "nan" needs the second test to pass.
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << word;
        EXPECT_EQ(keywordOf(view), keywordOf(padded)) << word;
        EXPECT_EQ(classifyFirstWord(view).kind, classifyFirstWord(padded).kind) << word;
        EXPECT_EQ(parseMicro(view), parseMicro(padded)) << word;
        EXPECT_EQ(parseWhole(view), parseWhole(padded)) << word;
        EXPECT_EQ(parseOrientation(view), parseOrientation(padded)) << word;
        EXPECT_EQ(parseTopology(view).has_value(), parseTopology(padded).has_value()) << word;
    }
}

}  // namespace
