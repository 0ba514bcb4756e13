#include "line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

std::vector<std::string> readAllLines(const std::string& content, std::size_t blockSize,
                                      std::vector<std::uint64_t>* numbers = nullptr) {
    TempDir dir;
    writeFile(dir.path() / "in", content);
    const int fd = ::open((dir.path() / "in").c_str(), O_RDONLY);
    LineReader reader(fd, blockSize);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line)) {
        lines.emplace_back(line);
        if (numbers) numbers->push_back(reader.lineNumber());
    }
    EXPECT_EQ(reader.error(), 0);
    ::close(fd);
    return lines;
}

struct LinesCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class LineReaderLines : public testing::TestWithParam<LinesCase> {};

// Block sizes from one byte up make every line straddle a block boundary.
TEST_P(LineReaderLines, SameLinesForEveryBlockSize) {
    for (std::size_t blockSize : {1, 2, 3, 5, 8, 64, 1 << 20}) {
        EXPECT_EQ(readAllLines(GetParam().content, blockSize), GetParam().lines)
            << "block size " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderLines,
    testing::Values(LinesCase{"Empty", "", {}},
                    LinesCase{"LastLineWithoutLineFeed", "ab\ncd", {"ab", "cd"}},
                    LinesCase{"EmptyLinesCount", "\n\nx\n", {"", "", "x"}},
                    LinesCase{"CrLf", "ab\r\ncd\r\n", {"ab", "cd"}},
                    LinesCase{"CarriageReturnAtEndOfFile", "ab\r", {"ab"}},
                    LinesCase{
                        "OnlyOneCarriageReturnDropped", "a\r\r\nb\rc\n\r", {"a\r", "b\rc", ""}},
                    LinesCase{"LongLineGrowsTheBlock",
                              std::string(5000, 'x') + "\ny",
                              {std::string(5000, 'x'), "y"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineReader, CountsPhysicalLines) {
    std::vector<std::uint64_t> numbers;
    readAllLines("a\n\n\r\nb", 2, &numbers);
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST(LineReader, ReportsReadErrors) {
    TempDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY);
    LineReader reader(fd);
    std::string_view line;
    EXPECT_FALSE(reader.next(line));
    EXPECT_EQ(reader.error(), EISDIR);
    ::close(fd);
}

}  // namespace
