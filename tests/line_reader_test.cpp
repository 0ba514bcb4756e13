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

// Reads `content` through a LineReader and checks that every run it hands out
// is made of whole lines; returns the runs joined.
std::string readThrough(const std::string& content, std::size_t blockSize) {
    TempDir dir;
    writeFile(dir.path() / "in", content);
    const int fd = ::open((dir.path() / "in").c_str(), O_RDONLY);
    LineReader reader(fd, blockSize);
    std::string joined;
    std::string_view lines;
    while (reader.nextLines(lines)) {
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), '\n');
        joined += lines;
    }
    EXPECT_EQ(reader.error(), 0);
    ::close(fd);
    return joined;
}

struct LinesCase {
    const char* name;
    std::string content;
    std::string lines;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class LineReaderLines : public testing::TestWithParam<LinesCase> {};

// Block sizes from two bytes up make lines straddle block boundaries and
// force the block to grow for long lines.
TEST_P(LineReaderLines, HandsOutEveryLineWholeForEveryBlockSize) {
    for (std::size_t blockSize : {2, 3, 5, 8, 64, 1 << 20}) {
        EXPECT_EQ(readThrough(GetParam().content, blockSize), GetParam().lines)
            << "block size " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderLines,
    testing::Values(LinesCase{"Empty", "", ""},
                    LinesCase{"LastLineWithoutLineFeedGetsOne", "ab\ncd", "ab\ncd\n"},
                    LinesCase{"EmptyLinesKept", "\n\nx\n", "\n\nx\n"},
                    LinesCase{"CarriageReturnsUntouched", "ab\r\ncd\r", "ab\r\ncd\r\n"},
                    LinesCase{"LongLine", std::string(5000, 'x') + "\ny",
                              std::string(5000, 'x') + "\ny\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineReader, ReportsReadErrors) {
    TempDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY);
    LineReader reader(fd);
    std::string_view lines;
    EXPECT_FALSE(reader.nextLines(lines));
    EXPECT_EQ(reader.error(), EISDIR);
    ::close(fd);
}

}  // namespace
