// Inputs given by mistake, names that would lead out of ./DATA, and runs that
// meet in one circuit: each is a clear error or a warning, never a wrong
// result with exit 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

const fs::path kDesigns = fs::path(VELMORA_EXAMPLES) / "design";

// A NAME with '/', or '.' or '..', is refused before anything is touched, by
// every command, also when --input and --output name the files.
TEST(CircuitName, ThatLeadsOutOfDataIsAUsageError) {
    TempDir dir;
    writeFile(dir.path() / "DATA" / "x" / "x.net", "NET n\nSource s 0 0\nENDNET\n");
    writeFile(dir.path() / "escape.net", "NET n\nSource s 0 0\nENDNET\n");
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"../escape"},
             {"DATA/x/x.net"},
             {"--", ".."},
             {"."},
             {"--check", "../escape"},
             {"--report", "a/b"},
             {"--draw", ".."},
             {"--topology", "mst", "../escape"},
             {"--input", "escape.net", "--output", "out.tre", "../escape"},
             {"--from-bookshelf", "small.aux", "../escape"}}) {
        const auto result = runVelmora(dir.path() / "DATA", arguments);
        EXPECT_EQ(result.status, 1) << arguments.back();
        EXPECT_NE(result.err.find("unsafe circuit NAME '" + arguments.back() + "'"),
                  std::string::npos)
            << result.err;
    }
    const auto result = runVelmora(dir.path(), {"DATA/x/x.net"});
    EXPECT_NE(result.err.find("give it with --input FILE"), std::string::npos) << result.err;
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DATA", "escape.net"}));
    EXPECT_EQ(listDirectory(dir.path() / "DATA"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(listDirectory(dir.path() / "DATA" / "x"), (std::vector<std::string>{"x.net"}));
}

// An import takes exactly one NAME: a forgotten --lef must not make the next
// LEF the NAME. The conversion keeps ignoring extra words.
TEST(CircuitName, ImportsTakeNoWordAfterIt) {
    TempDir dir;
    for (const char* file : {"small.def", "small.lef"})
        fs::copy_file(kDesigns / file, dir.path() / file);
    auto result =
        runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "small.lef", "small.lef", "c"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("'c' after the NAME 'small.lef'"), std::string::npos) << result.err;
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"small.def", "small.lef"}));
    // LEFs in a folder, as a shell's "--lef lib/*.lef" gives them: the same
    // hint, not a NAME with a '/'.
    result =
        runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "lib/a.lef", "lib/b.lef", "c"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("'c' after the NAME 'lib/b.lef': an import takes one NAME, after "
                              "its options (each LEF needs its own --lef)"),
              std::string::npos)
        << result.err;
    writeFile(dir.path() / "DATA" / "c" / "c.net", "NET n\nSource s 0 0\nENDNET\n");
    result = runVelmora(dir.path(), {"c", "extra"});
    EXPECT_EQ(result.status, 0) << result.err;
}

// A file with text but no NET record converts to an empty tree, with a
// warning; --check finds it; the report and the picture of its tree warn.
// A file with no text at all stays a quiet empty circuit.
TEST(NoNetRecord, IsToldByEveryCommand) {
    const std::string def = readFile(kDesigns / "small.def");
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{},
                                               {"--jobs", "2"},
                                               {"--topology", "steiner"},
                                               {"--topology", "mst", "--jobs", "3"}}) {
        TempDir dir;
        writeFile(dir.path() / "DATA" / "c" / "c.net", def);
        auto arguments = options;
        arguments.push_back("c");
        const auto result = runVelmora(dir.path(), arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "velmora: ./DATA/c/c.net: warning: no NET record\n");
    }
    TempDir dir;
    writeFile(dir.path() / "DATA" / "c" / "c.net", "Source s 1 2\nSink k 3 4\n");
    ASSERT_EQ(runVelmora(dir.path(), {"c"}).status, 0);
    auto result = runVelmora(dir.path(), {"--check", "c"});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.out.find("./DATA/c/c.net: no NET record: "), std::string::npos) << result.out;
    for (const char* command : {"--report", "--draw"}) {
        result = runVelmora(dir.path(), {command, "c"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("velmora: ./DATA/c/c.tre: warning: no TREE record\n"),
                  std::string::npos)
            << command << ": " << result.err;
    }
    writeFile(dir.path() / "DATA" / "c" / "c.net", "\n   \r\n\r\n");  // CR LF blank lines too
    ASSERT_EQ(runVelmora(dir.path(), {"c"}).err, "");
    for (const char* command : {"--check", "--report", "--draw"}) {
        result = runVelmora(dir.path(), {command, "c"});
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << command << ": " << result.err;
    }
}

// A tree file given to --check is one finding, not one for each line.
TEST(NoNetRecord, TreeFileGivenToCheckIsOneFinding) {
    TempDir dir;
    writeFile(dir.path() / "DATA" / "c" / "c.net",
              "NET a\nSource s 1 2\nSink k 3 4\nENDNET\nNET b\nSource t 1 2\nENDNET\n");
    ASSERT_EQ(runVelmora(dir.path(), {"c"}).status, 0);
    const auto result = runVelmora(dir.path(), {"--check", "--input", "DATA/c/c.tre", "c"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out,
              "DATA/c/c.tre:1: a tree file, not a net file (its first line is 'Circuit'): the "
              "conversion finds no net in it\n");
}

// Delays beyond a double's range are errors that name the values.
// --rc for an import's SPEF: values in other units than ohms and
// femtofarads per micron are warned about; CSINK and RDRIVER, which a SPEF
// does not hold, are a usage error.
TEST(SpefRc, UnitsAndValuesTheSpefDoesNotHold) {
    TempDir dir;
    for (const char* file : {"small.def", "small.lef"})
        fs::copy_file(kDesigns / file, dir.path() / file);
    for (const auto& [rc, warned] :
         std::vector<std::pair<std::string, bool>>{{"3e6,1.5e5", true},
                                                   {"3,0.15", false},
                                                   {"0,0", false},
                                                   {"3,1e-6", true},
                                                   {"3,0.00015", true},   // picofarads
                                                   {"0.003,0.15", true},  // kilohms
                                                   {"0.05,1.2", false}}) {
        const auto result = runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "small.lef",
                                                    "--spef", "c.spef", "--rc", rc, "c"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err.find("velmora: --rc: warning: R ") != std::string::npos, warned)
            << rc << ": " << result.err;
    }
    const auto result = runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "small.lef",
                                                "--spef", "c.spef", "--rc", "3,0.15,1.5,100", "c"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("--spef takes --rc R,C"), std::string::npos) << result.err;
}

TEST(ReportRc, OverflowAndUnderflowAreErrors) {
    TempDir dir;
    writeFile(dir.path() / "DATA" / "c" / "c.net",
              "NET a\nSource s 0 0\nSink k 100000 100000\nENDNET\n");
    ASSERT_EQ(runVelmora(dir.path(), {"c"}).status, 0);
    auto result = runVelmora(dir.path(), {"--report", "--rc", "1e-400,1", "c"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("not '1e-400,1'"), std::string::npos) << result.err;
    result = runVelmora(dir.path(), {"--report", "--rc", "1e300,1e300", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre:5: the Elmore delay overflows to infinity (R 1e+300, C "
              "1e+300)\n");
    result = runVelmora(dir.path(), {"--report", "--rc", "1e-300,1e-300", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre:6: the Elmore delay underflows to 0 (R 1e-300, C "
              "1e-300)\n");
}

// The tree on standard output carries nothing else: "no file" goes to
// standard error there.
TEST(NoFile, GoesToStandardErrorWhenTheTreeGoesToStandardOutput) {
    TempDir dir;
    const auto result = runVelmora(dir.path(), {"--output", "-", "c"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "no file : ./DATA/c/c.net\n");
}

// A run that writes into a circuit's folder waits while another holds it,
// and says so: the net and tree files there always come from one run.
TEST(CircuitLock, SecondRunWaitsForTheFirst) {
    TempDir dir;
    for (const char* file : {"small.def", "small.lef"})
        fs::copy_file(kDesigns / file, dir.path() / file);
    ASSERT_EQ(runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "small.lef", "c"}).status,
              0);
    const std::string tree = readFile(dir.path() / "DATA" / "c" / "c.tre");
    // The first run reads its DEF from a FIFO that the test holds open.
    const fs::path fifo = dir.path() / "slow.def";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Child first(dir.path(), {"--from-def", "slow.def", "--lef", "small.lef", "c"});
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string def = readFile(dir.path() / "small.def");
    ASSERT_EQ(::write(writer, def.data(), 100), 100);
    writeFile(dir.path() / "DATA" / "c" / "c.net.new", "NET other\nSource s 0 0\nENDNET\n");
    Child second(dir.path(), {"--input", "DATA/c/c.net.new", "c"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::write(writer, def.data() + 100, def.size() - 100),
              static_cast<ssize_t>(def.size() - 100));
    ::close(writer);
    const auto firstResult = first.wait();
    EXPECT_EQ(firstResult.status, 0) << firstResult.err;
    const auto secondResult = second.wait();
    EXPECT_EQ(secondResult.status, 0) << secondResult.err;
    EXPECT_EQ(secondResult.err,
              "velmora: ./DATA/c: another velmora run is writing here: waiting for it to "
              "finish\n");
    // The second run came last, whole.
    EXPECT_NE(readFile(dir.path() / "DATA" / "c" / "c.tre").find("TREE\tother\n"),
              std::string::npos);
    EXPECT_NE(tree, "");
}

// Every signal that ends the process by default removes both temporary files
// of an import.
TEST(Signals, EveryCleanupSignalRemovesTheImportsTemporaryFiles) {
    for (const int signalNumber : {SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU}) {
        TempDir dir;
        for (const char* file : {"small.lef"}) fs::copy_file(kDesigns / file, dir.path() / file);
        writeFile(dir.path() / "DATA" / "c" / "c.net", "old net\n");
        writeFile(dir.path() / "DATA" / "c" / "c.tre", "old tree\n");
        const fs::path fifo = dir.path() / "fifo.def";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Child child(dir.path(), {"--from-def", "fifo.def", "--lef", "small.lef", "c"});
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        const std::string half = "VERSION 5.8 ;\nUNITS DISTANCE MICRONS 2000 ;\n";
        ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
        for (int i = 0; i < 100 && listDirectory(dir.path() / "DATA" / "c").size() < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(child.pid(), signalNumber);
        const auto result = child.wait();
        ::close(writer);
        EXPECT_EQ(result.status, 128 + signalNumber) << result.err;
        EXPECT_EQ(listDirectory(dir.path() / "DATA" / "c"),
                  (std::vector<std::string>{"c.net", "c.tre"}))
            << signalNumber;
        EXPECT_EQ(readFile(dir.path() / "DATA" / "c" / "c.tre"), "old tree\n");
    }
}

}  // namespace
