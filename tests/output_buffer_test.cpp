/*
 * Compares writeDecimal with std::to_string and drives an OutputBuffer over real file descriptors.
 * Each buffer test picks a block size smaller than the text it appends, so one block cannot hold
 * it all. The result of flush and the stored error codes are checked after that, and a regular
 * file is read back and compared only once flush has returned.
 */
#include "support/output_buffer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <random>
#include <string>

#include "test_support.h"

namespace {

// The returned value marks where the digits end, so the buffer needs no terminating zero.
std::string decimal(std::int32_t value) {
    char buffer[kDecimalRoom + 4];
    return std::string(buffer, writeDecimal(buffer, value));
}

TEST(WriteDecimal, MatchesToStringAtEveryDigitCountAndLimit) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> values = {0, kMin, kMax, kMin + 1, kMax - 1};
    // The 64-bit counter lets power step on to 10000000000 and end the loop, where 32 bits would
    // overflow; the largest value cast down, 1000000001, still fits.
    for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
        for (std::int64_t near : {power - 1, power, power + 1}) {
            values.push_back(static_cast<std::int32_t>(near));
            values.push_back(static_cast<std::int32_t>(-near));
        }
    }
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::int32_t>(random()));
    for (const auto value : values) ASSERT_EQ(decimal(value), std::to_string(value));
}

TEST(OutputBuffer, WritesAppendedTextInOrderAcrossFlushes) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "out";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    OutputBuffer out(fd, 300);
    std::string expected;
    // The pieces come to 890 bytes, so a 300-byte block has to be emptied more than once on the
    // way.
    for (int i = 0; i < 100; ++i) {
        const std::string piece = "piece " + std::to_string(i) + "\n";
        out.append(piece);
        expected += piece;
    }
    const std::string large(1000, 'x');  // larger than the block
    out.append(large);
    expected += large;
    EXPECT_TRUE(out.flush());
    ::close(fd);
    EXPECT_EQ(testing_support::readFile(path), expected);
}

TEST(OutputBuffer, RemembersTheFirstWriteError) {
    // A full device of the test's own (1:7), in its directory.
    testing_support::TempDir dir;
    const auto full = dir.path() / "full";
    if (!testing_support::makeCharacterDevice(full, 1, 7)) {
        GTEST_SKIP() << "only root may make a device node";
    }
    const int fd = ::open(full.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    OutputBuffer out(fd, 256);
    out.append(std::string(1000, 'x'));
    // The failure may already have come up inside append, whose outcome is not looked at here, so
    // flush and error have to report it afterwards.
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(out.error(), ENOSPC);
    ::close(fd);
}

}  // namespace

namespace {

// A mirror that fails is kept apart from the file, and told: a reader fed
// through it got less than the file holds.
TEST(OutputBuffer, MirrorFailureIsToldAndTheFileStillWritten) {
    ::signal(SIGPIPE, SIG_IGN);
    testing_support::TempDir dir;
    const auto path = dir.path() / "out";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);  // nobody reads the mirror
    {
        OutputBuffer out(fd, 16);
        // Writing to a pipe without a reader raises SIGPIPE, which would end the test program;
        // with that signal ignored, the write fails with EPIPE instead.
        out.mirrorTo(ends[1]);
        EXPECT_EQ(out.mirrorError(), 0);
        out.append("some text, more than one block\n");
        EXPECT_TRUE(out.flush());
        EXPECT_EQ(out.mirrorError(), EPIPE);
    }
    ::close(ends[1]);
    ::close(fd);
    EXPECT_EQ(testing_support::readFile(path), "some text, more than one block\n");
}

}  // namespace
