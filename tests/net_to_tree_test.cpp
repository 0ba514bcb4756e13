#include "net_to_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "test_support.h"
#include "velmora.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string kHeader = "Circuit\tc\n#\tpinID\ttype\tx\ty\tparentID\n\n";

struct Converted {
    std::optional<ConversionFailure> failure;
    std::string tree;
};

Converted convert(const std::string& net) {
    TempDir dir;
    writeFile(dir.path() / "c.net", net);
    const int in = ::open((dir.path() / "c.net").c_str(), O_RDONLY);
    const int out = ::open((dir.path() / "c.tre").c_str(), O_WRONLY | O_CREAT, 0644);
    LineReader reader(in);
    OutputBuffer tree(out);
    Converted result{convertNetToTree(reader, "c.net", "c", tree), ""};
    EXPECT_TRUE(tree.flush());
    ::close(in);
    ::close(out);
    result.tree = readFile(dir.path() / "c.tre");
    return result;
}

// The counters belong to the process: each test starts them afresh.
class NetToTree : public testing::Test {
  protected:
    void SetUp() override {
        pinCount = 1;
        sourcePin = 0;
    }
};

TEST_F(NetToTree, NumberingContinuesAcrossConversionsInOneProcess) {
    convert("Source s 0 0\n");
    const auto second = convert("Sink k 0 0\nSource s 0 0\n");
    EXPECT_EQ(second.tree, kHeader + "Pin\t2\tsink\t0\t0\t1\nPin\t3\tsource\t0\t0\t0\n");
}

TEST_F(NetToTree, PinNumbersCarryAcrossEveryDigitCount) {
    for (const std::int32_t start : {1, 9, 99990, 999999999, 2147483000, -3}) {
        pinCount = start;
        sourcePin = 0;
        std::string net = "Source s 0 0\n";
        std::string expected = kHeader + "Pin\t" + std::to_string(start) + "\tsource\t0\t0\t0\n";
        for (std::int32_t number = start + 1; number < start + 120; ++number) {
            net += "Sink k 0 0\n";
            expected +=
                "Pin\t" + std::to_string(number) + "\tsink\t0\t0\t" + std::to_string(start) + "\n";
        }
        EXPECT_EQ(convert(net).tree, expected) << "from " << start;
    }
}

TEST_F(NetToTree, StopsWhenPinNumbersRunOutInsteadOfWrapping) {
    pinCount = std::numeric_limits<std::int32_t>::max() - 1;
    const auto result = convert("Source s 0 0\nSink k 0 0\n");
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->file, "c.net");
    EXPECT_EQ(result.failure->line, 2u);
    EXPECT_EQ(result.failure->reason, "pin count out of range: more pins than can be numbered");
    EXPECT_EQ(result.tree, kHeader + "Pin\t2147483646\tsource\t0\t0\t0\n");
}

}  // namespace
