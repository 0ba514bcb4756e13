// The binary under hostile conditions: killed or interrupted mid-conversion,
// fed random bytes or huge lines. The tree file must always be the old one or
// the complete new one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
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

const std::string kOldTree = "old tree\n";

// The promised bound; under AddressSanitizer its shadow memory comes on top
// (the sanitized binary takes about 46 MiB before it reads a byte), but a
// peak that does not grow with the input still shows.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakMemoryBoundKiB = 80 * 1024;
#else
constexpr long kPeakMemoryBoundKiB = 16 * 1024;
#endif

// Tens of megabytes: long enough to catch the process mid-conversion.
const std::string& largeNet() {
    static const std::string net = [] {
        std::string text;
        for (int i = 0; i < 400000; ++i) {
            text += "NET n" + std::to_string(i) + "\nSource s 1.25 2.5\n";
            text += "Sink k 3.125 4.0625\nSink k 5.5 6.75\nENDNET\n";
        }
        return text;
    }();
    return net;
}

struct Circuit {
    TempDir dir;
    fs::path circuitDir() const { return dir.path() / "DATA" / "c"; }
    fs::path treePath() const { return circuitDir() / "c.tre"; }
};

// The tree of largeNet(), computed once by a run left alone.
const std::string& completeTree() {
    static const std::string tree = [] {
        Circuit circuit;
        writeFile(circuit.circuitDir() / "c.net", largeNet());
        if (runVelmora(circuit.dir.path(), {"c"}).status != 0) return std::string("failed");
        return readFile(circuit.treePath());
    }();
    return tree;
}

bool hasTemporaryFile(const fs::path& directory) {
    for (const auto& name : listDirectory(directory)) {
        if (name.rfind("c.tre.", 0) == 0) return true;
    }
    return false;
}

// Starts a conversion of largeNet() over an old tree file and sends `signal`
// once the temporary file exists.
testing_support::RunResult interrupt(const Circuit& circuit, int signal) {
    writeFile(circuit.circuitDir() / "c.net", largeNet());
    writeFile(circuit.treePath(), kOldTree);
    Child child(circuit.dir.path(), {"c"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Stop waiting too once the new tree is in place: the run has finished.
    while (!hasTemporaryFile(circuit.circuitDir()) &&
           fs::file_size(circuit.treePath()) == kOldTree.size() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child.pid(), signal);
    return child.wait();
}

class Interrupted : public testing::TestWithParam<int> {};

TEST_P(Interrupted, RemovesTemporaryFileAndKeepsOldTree) {
    Circuit circuit;
    const auto result = interrupt(circuit, GetParam());
    if (result.status == 0) GTEST_SKIP() << "the conversion finished before the signal came";
    EXPECT_EQ(result.status, 128 + GetParam());
    EXPECT_EQ(readFile(circuit.treePath()), kOldTree);
    EXPECT_EQ(listDirectory(circuit.circuitDir()), (std::vector<std::string>{"c.net", "c.tre"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(Killed, LeavesTheOldTreeOrTheCompleteNewOne) {
    Circuit circuit;
    const auto result = interrupt(circuit, SIGKILL);
    const std::string tree = readFile(circuit.treePath());
    if (result.status == 0) {
        EXPECT_EQ(tree, completeTree());
    } else {
        EXPECT_EQ(result.status, 128 + SIGKILL);
        EXPECT_TRUE(tree == kOldTree || tree == completeTree());
    }
}

TEST(HostileInput, RandomBytesConvertOrFailCleanly) {
    std::mt19937 random(99);
    for (int round = 0; round < 20; ++round) {
        std::string net(64 * 1024, '\0');
        for (auto& c : net) c = static_cast<char>(random());
        // Some keywords, so records are found and not only ignored.
        for (const char* keyword : {"\nNET ", "\nSource a ", "\nSink b ", "\nENDNET\n"}) {
            net.insert(random() % net.size(), keyword);
        }
        Circuit circuit;
        writeFile(circuit.circuitDir() / "c.net", net);
        const auto result = runVelmora(circuit.dir.path(), {"c"});
        ASSERT_TRUE(result.status == 0 || result.status == 2) << result.status;
        if (result.status == 0) {
            EXPECT_EQ(readFile(circuit.treePath()).rfind("Circuit\tc\n", 0), 0u);
        } else {
            EXPECT_EQ(result.err.rfind("velmora: ./DATA/c/c.net:", 0), 0u) << result.err;
            EXPECT_FALSE(fs::exists(circuit.treePath()));
        }
        EXPECT_FALSE(hasTemporaryFile(circuit.circuitDir()));
    }
}

// Written piece by piece, so that the test process stays small: a child's
// peak memory counts what it shared with its parent after fork.
class StreamedFile {
  public:
    explicit StreamedFile(const fs::path& path) : out_(path, std::ios::binary) {}
    StreamedFile& text(const std::string& text) {
        out_ << text;
        return *this;
    }
    void flush() { out_.flush(); }
    StreamedFile& repeat(char c, std::size_t count) {
        const std::string chunk(1 << 16, c);
        for (; count >= chunk.size(); count -= chunk.size()) out_ << chunk;
        out_ << chunk.substr(0, count);
        return *this;
    }

  private:
    std::ofstream out_;
};

TEST(HostileInput, LinesOfTensOfMegabytesInBoundedMemory) {
    constexpr std::size_t kJunk =
        40 * 1000 * 1000;  // each forty times the read block, and more than the bound
    Circuit circuit;
    fs::create_directories(circuit.circuitDir());
    StreamedFile(circuit.circuitDir() / "c.net")
        .text("NET ")
        .repeat('n', 1 << 20)  // the longest a kept word may be
        .text(" ")
        .repeat('j', kJunk)
        .text("\n")
        .repeat('j', kJunk)
        .text("\nSink k 1 2")
        .repeat(' ', 1000000)
        .repeat('j', kJunk)
        .text("\nENDNET");
    const auto result = runVelmora(circuit.dir.path(), {"c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(circuit.treePath()), "Circuit\tc\n#\tpinID\ttype\tx\ty\tparentID\n\nTREE\t" +
                                                std::string(1 << 20, 'n') +
                                                "\nPin\t1\tsink\t10000\t20000\t0\nENDTREE \t\n\n");
    EXPECT_GT(result.peakMemoryKiB, 0);  // it was measured
    EXPECT_LT(result.peakMemoryKiB, kPeakMemoryBoundKiB);
}

// Bare "Sink" lines grow the most (each into a whole Pin line): the chunks
// in flight on several threads must still stay within the bound.
TEST(HostileInput, LargestGrowthOnSeveralThreadsInBoundedMemory) {
    Circuit circuit;
    fs::create_directories(circuit.circuitDir());
    StreamedFile net(circuit.circuitDir() / "c.net");
    for (int i = 0; i < 4000000; ++i) net.text("Sink\n");
    net.flush();
    const auto result = runVelmora(circuit.dir.path(), {"--jobs", "4", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Every line "Pin\t<n>\tsink\t0\t0\t0\n", after the header.
    std::uintmax_t size = std::string("Circuit\tc\n#\tpinID\ttype\tx\ty\tparentID\n\n").size();
    for (int n = 1; n <= 4000000; ++n) size += std::to_string(n).size() + 16;
    EXPECT_EQ(fs::file_size(circuit.treePath()), size);
    EXPECT_GT(result.peakMemoryKiB, 0);  // it was measured
    EXPECT_LT(result.peakMemoryKiB, kPeakMemoryBoundKiB);
}

// The conversion on one thread and on all, and the checker, which reads
// through the same reader: an endless text from a FIFO that the test feeds
// until the reader is gone.
TEST(HostileInput, EndlessNetFileRunsInBoundedMemoryUntilStopped) {
    ::signal(SIGPIPE, SIG_IGN);  // the feeder's last write fails with EPIPE instead
    for (const auto& command :
         std::vector<std::vector<std::string>>{{"--jobs", "1", "c"}, {"c"}, {"--check", "c"}}) {
        Circuit circuit;
        fs::create_directories(circuit.circuitDir());
        const fs::path fifo = circuit.dir.path() / "endless";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        fs::create_symlink(fifo, circuit.circuitDir() / "c.net");
        writeFile(circuit.treePath(), kOldTree);
        Child child(circuit.dir.path(), command);
        std::thread feeder([&fifo] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            std::string block;
            for (int i = 0; i < 1000; ++i) block += "NET n\nSource s 1 2\nSink k 3 4\nENDNET\n";
            while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
            }
            if (fd >= 0) ::close(fd);
        });
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            child.sampleMemory();
        }
        ::kill(child.pid(), SIGTERM);
        const auto result = child.wait();
        feeder.join();
        EXPECT_EQ(result.status, 128 + SIGTERM) << command[0] << ": " << result.err;
        EXPECT_GT(result.peakMemoryKiB, 0);  // it was measured
        EXPECT_LT(result.peakMemoryKiB, kPeakMemoryBoundKiB);
        EXPECT_EQ(readFile(circuit.treePath()), kOldTree);
        EXPECT_FALSE(hasTemporaryFile(circuit.circuitDir()));
    }
}

// An endless binary stream (device nodes made in the test's directory: zero,
// 1:5, and urandom, 1:9) is refused at its first NUL byte, the old tree kept.
TEST(HostileInput, EndlessBinaryInputIsRefusedAtItsFirstNulByte) {
    for (const auto& [endless, minor] :
         {std::pair<const char*, unsigned>{"zero", 5}, {"urandom", 9}})
        for (const auto& command : std::vector<std::vector<std::string>>{
                 {"--jobs", "1", "c"}, {"c"}, {"--check", "c"}, {"--topology", "mst", "c"}}) {
            Circuit circuit;
            fs::create_directories(circuit.circuitDir());
            const fs::path device = circuit.dir.path() / endless;
            if (!testing_support::makeCharacterDevice(device, 1, minor)) {
                GTEST_SKIP() << "only root may make a device node";
            }
            fs::create_symlink(device, circuit.circuitDir() / "c.net");
            writeFile(circuit.treePath(), kOldTree);
            const auto result = runVelmora(circuit.dir.path(), command);
            EXPECT_EQ(result.status, 2) << endless << " " << command[0];
            EXPECT_NE(result.err.find(": not a text file (NUL byte at offset "), std::string::npos)
                << result.err;
            EXPECT_EQ(readFile(circuit.treePath()), kOldTree);
            EXPECT_FALSE(hasTemporaryFile(circuit.circuitDir()));
        }
}

TEST(HostileInput, KeptWordTooLongFailsAndKeepsTheOldTree) {
    for (const std::string& line :
         {"NET " + std::string((1 << 20) + 1, 'n'), "Sink k 1 " + std::string(5 << 20, '7')}) {
        Circuit circuit;
        writeFile(circuit.circuitDir() / "c.net", "NET a\n" + line + "\nENDNET\n");
        writeFile(circuit.treePath(), kOldTree);
        const auto result = runVelmora(circuit.dir.path(), {"c"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "velmora: ./DATA/c/c.net:2: word too long (over 1048576 bytes)\n");
        EXPECT_EQ(readFile(circuit.treePath()), kOldTree);
        EXPECT_FALSE(hasTemporaryFile(circuit.circuitDir()));
    }
}

}  // namespace
