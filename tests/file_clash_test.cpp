// Outputs that name an input, or another output, under any spelling: a usage
// error before anything is read or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::runVelmora;
using testing_support::TempDir;

namespace {

// Runs the binary in a scratch folder that already holds one imported circuit, once per table row,
// and checks that the row's command exits with 1, names the clashing file on standard error and
// leaves the designs and the circuit's pair as they were. Rows that extend the DEF import build
// their arguments with import(); the others spell them out in full. Paths in the rows are relative
// to the scratch folder, so they match only the files the test body lays out first.
const fs::path kDesigns = fs::path(VELMORA_EXAMPLES) / "design";

struct Clash {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* label;
    std::vector<std::string> arguments;
    const char* said;  ///< in the message
};

class FileClash : public ::testing::TestWithParam<Clash> {};

TEST_P(FileClash, IsAUsageErrorThatTouchesNothing) {
    TempDir dir;
    fs::copy_file(kDesigns / "small.def", dir.path() / "small.def");
    fs::copy_file(kDesigns / "small.lef", dir.path() / "small.lef");
    // Lets the row with sub/../small.lef resolve to the LEF on disk, which needs a real sub.
    fs::create_directories(dir.path() / "sub");
    // A first import, so that NAME's own pair exists.
    ASSERT_EQ(runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "small.lef", "c"}).status,
              0);
    const fs::path data = dir.path() / "DATA" / "c";
    const std::string def = readFile(dir.path() / "small.def");
    const std::string lef = readFile(dir.path() / "small.lef");
    const std::string net = readFile(data / "c.net");
    const std::string tree = readFile(data / "c.tre");
    const auto before = listDirectory(dir.path());

    const auto result = runVelmora(dir.path(), GetParam().arguments);
    // Exactly 1, not just nonzero: a usage error.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(GetParam().said), std::string::npos) << result.err;
    // Contents are compared as well as listings, since a file overwritten in place keeps its name.
    EXPECT_EQ(readFile(dir.path() / "small.def"), def);
    EXPECT_EQ(readFile(dir.path() / "small.lef"), lef);
    EXPECT_EQ(readFile(data / "c.net"), net);
    EXPECT_EQ(readFile(data / "c.tre"), tree);
    EXPECT_EQ(listDirectory(dir.path()), before);
    EXPECT_EQ(listDirectory(data), (std::vector<std::string>{"c.net", "c.tre"}));
}

const std::vector<std::string> kImport = {"--from-def", "small.def", "--lef", "small.lef"};

// Puts the extra options before NAME, which stays last: {"--verilog", "./small.def"} gives
// --from-def small.def --lef small.lef --verilog ./small.def c.
std::vector<std::string> import(std::vector<std::string> more, const std::string& name = "c") {
    std::vector<std::string> words = kImport;
    words.insert(words.end(), more.begin(), more.end());
    words.push_back(name);
    return words;
}

// In SpefAndVerilogOneNewFile neither spelling of v.out exists yet, so that clash must be found
// without a file on disk to compare.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileClash,
    ::testing::Values(
        Clash{"VerilogOverTheDef", import({"--verilog", "./small.def"}), "the DEF (--from-def)"},
        Clash{"SpefOverTheLef", import({"--spef", "sub/../small.lef", "--rc", "1,1"}),
              "the LEF (--lef)"},
        Clash{"SpefOverTheTree", import({"--spef", "DATA/c/c.tre", "--rc", "1,1"}),
              "the tree file"},
        Clash{"VerilogOverTheNet", import({"--verilog", "DATA/c/c.net"}), "the net file"},
        Clash{"SpefAndVerilogOneNewFile",
              import({"--spef", "./v.out", "--rc", "1,1", "--verilog", "v.out"}),
              "which this command also writes"},
        Clash{"ConversionSpefOverItsNet",
              {"--spef", "DATA/c/c.net", "--rc", "1,1", "c"},
              "the net file"},
        Clash{"ConversionOutputOverItsInput",
              {"--input", "DATA/c/c.net", "--output", "./DATA/c/../c/c.net", "c"},
              "the net file"},
        Clash{"CalibrationOverTheNet",
              {"--calibrate", "DATA/c/c.net", "--from-def", "small.def", "--lef", "small.lef", "c"},
              "the net file"},
        Clash{"CalibrationOverTheTree",
              {"--calibrate", "DATA/c/c.tre", "--from-def", "small.def", "--lef", "small.lef", "c"},
              "the tree file"},
        Clash{"CalibrationOverTheDef",
              {"--calibrate", "./small.def", "--from-def", "small.def", "--lef", "small.lef", "c"},
              "the DEF (--from-def)"},
        Clash{"CalibrationToStandardOutput",
              {"--calibrate", "-", "--from-def", "small.def", "--lef", "small.lef", "c"},
              "not '-'"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
