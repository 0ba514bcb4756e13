// The circuit folder's lock and the files in it: readers wait for a writer,
// the lock needs no read permission, a file where the folder should be is
// named, files replaced together roll back together, temporary files of
// killed runs are removed by the next writer, and a reader that goes away
// (`| head`) leaves no temporary file.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/replacement_file.h"
#include "support/stale_temporaries.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::listDirectory;
using testing_support::readFile;
using testing_support::RunOptions;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

const fs::path kDesigns = fs::path(VELMORA_EXAMPLES) / "design";

const std::string kNet = "NET n\nSource s 0 0\nSink k 1 1\nENDNET\n";

// A report waits while an import replaces the pair it reads, says so, and
// reads the new pair whole (never "do not pair").
TEST(FolderLock, ReadersWaitForTheWriter) {
    TempDir dir;
    for (const char* file : {"small.def", "small.lef"})
        fs::copy_file(kDesigns / file, dir.path() / file);
    ASSERT_EQ(runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "small.lef", "c"}).status,
              0);
    const fs::path fifo = dir.path() / "slow.def";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Child writer(dir.path(), {"--from-def", "slow.def", "--lef", "small.lef", "c"});
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string def = readFile(dir.path() / "small.def");
    ASSERT_EQ(::write(fd, def.data(), 100), 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the writer holds the lock
    Child report(dir.path(), {"--report", "--sinks", "c"});
    Child check(dir.path(), {"--check", "c"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::write(fd, def.data() + 100, def.size() - 100),
              static_cast<ssize_t>(def.size() - 100));
    ::close(fd);
    EXPECT_EQ(writer.wait().status, 0);
    for (Child* reader : {&report, &check}) {
        const auto result = reader->wait();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err,
                  "velmora: ./DATA/c: another velmora run is writing here: waiting for it to "
                  "finish before reading\n");
    }
}

// Opens a folder to the unprivileged user that root runs these tests as.
void openToEveryone(const fs::path& root) {
    fs::permissions(root, fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        fs::permissions(entry.path(), fs::perms::all);
    }
}

// A folder the run may write and enter but not read: the lock is a file
// there, and the run works as writing to the tree path directly would.
TEST(FolderLock, NeedsNoReadPermission) {
    TempDir dir;
    writeFile(dir.path() / "DATA" / "r1" / "r1.net", kNet);
    openToEveryone(dir.path());
    fs::permissions(dir.path() / "DATA" / "r1",
                    fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                        fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
    RunOptions options;
    options.asUnprivilegedUser = true;
    auto result = runVelmora(dir.path(), {"r1"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(readFile(dir.path() / "DATA" / "r1" / "r1.tre").find("TREE\tn\n"), std::string::npos);
    result = runVelmora(dir.path(), {"--report", "r1"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("nets\t1\n"), std::string::npos) << result.out;
    fs::permissions(dir.path() / "DATA" / "r1", fs::perms::all);
}

// A file where the circuit's folder should be is named as such, by the
// conversion, an import and the readers.
TEST(FolderLock, AFileWhereTheFolderShouldBeIsNamed) {
    TempDir dir;
    for (const char* file : {"small.def", "small.lef"})
        fs::copy_file(kDesigns / file, dir.path() / file);
    writeFile(dir.path() / "DATA" / "c", "a file\n");
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"c"},
             {"--from-def", "small.def", "--lef", "small.lef", "c"},
             {"--report", "c"},
             {"--check", "c"}}) {
        const auto result = runVelmora(dir.path(), arguments);
        EXPECT_EQ(result.status, 2) << arguments[0];
        EXPECT_NE(result.err.find("velmora: ./DATA/c: a file where a folder should be\n"),
                  std::string::npos)
            << arguments[0] << ": " << result.err;
    }
    EXPECT_EQ(readFile(dir.path() / "DATA" / "c"), "a file\n");
}

// Two files replaced together: when the second rename fails (its target
// turned into a folder meanwhile), the first gets its old contents back, a
// file that did not exist goes again, and nothing temporary is left.
TEST(CommitAll, ALaterFailedRenameRollsBackTheEarlierOnes) {
    for (const bool firstExisted : {true, false}) {
        TempDir dir;
        const fs::path first = dir.path() / "c.net";
        const fs::path second = dir.path() / "c.tre";
        if (firstExisted) writeFile(first, "old net\n");
        writeFile(second, "old tree\n");
        {
            ReplacementFile net(first.string());
            ReplacementFile tree(second.string());
            ASSERT_GE(net.fd(), 0);
            ASSERT_GE(tree.fd(), 0);
            ASSERT_EQ(::write(net.fd(), "new\n", 4), 4);
            ASSERT_EQ(::write(tree.fd(), "new\n", 4), 4);
            fs::remove(second);
            writeFile(second / "inside", "keeps the folder from being replaced\n");
            const auto failure = commitAll({&net, &tree});
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->file, second.string());
        }
        if (firstExisted) {
            EXPECT_EQ(readFile(first), "old net\n");
        } else {
            EXPECT_FALSE(fs::exists(first));
        }
        EXPECT_EQ(listDirectory(dir.path()), firstExisted
                                                 ? (std::vector<std::string>{"c.net", "c.tre"})
                                                 : (std::vector<std::string>{"c.tre"}));
    }
}

// A run killed by SIGKILL leaves its temporary files; the next run that
// writes into the folder removes them and says how many bytes it freed, but
// leaves a temporary file that a live run holds, and any other file.
TEST(StaleTemporaries, TheNextWriterRemovesThoseNoRunHolds) {
    TempDir dir;
    const fs::path folder = dir.path() / "DATA" / "c";
    writeFile(folder / "c.net", kNet);
    writeFile(folder / "c.tre.velmora-Ab3xZ9", std::string(1000, 't'));
    writeFile(folder / "c.net.velmora-q0Q0q0", std::string(234, 'n'));
    writeFile(folder / "c.spef.velmora-000000", "s");
    writeFile(folder / "held.tre.velmora-HELD01", "held");
    writeFile(folder / "notes.backup", "mine");
    writeFile(folder / "c.tre.short", "mine");
    writeFile(folder / "c.tre.backup", "mine too");
    const int held = ::open((folder / "held.tre.velmora-HELD01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto result = runVelmora(dir.path(), {"c"});
    ::close(held);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c: removed 3 temporary files that runs which did not finish left "
              "behind (1235 bytes freed)\n");
    EXPECT_EQ(listDirectory(folder),
              (std::vector<std::string>{"c.net", "c.tre", "c.tre.backup", "c.tre.short",
                                        "held.tre.velmora-HELD01", "notes.backup"}));
    // Readers leave them: only a run that holds the folder alone removes any.
    writeFile(folder / "c.tre.velmora-Ab3xZ9", "t");
    EXPECT_EQ(runVelmora(dir.path(), {"--report", "c"}).status, 0);
    EXPECT_TRUE(fs::exists(folder / "c.tre.velmora-Ab3xZ9"));
}

// Outside a circuit's folder no lock guards a file: the next run that
// writes a SPEF, a netlist or a layer file removes that file's own stale
// temporaries, none of another file's, none that a live run holds.
TEST(StaleTemporaries, TheNextWriterOfAnOutputRemovesItsOwn) {
    TempDir dir;
    writeFile(dir.path() / "DATA" / "c" / "c.net", kNet);
    writeFile(dir.path() / "out" / "o.spef.velmora-Ab3xZ9", std::string(409, 's'));
    writeFile(dir.path() / "out" / "o.spef.velmora-HELD01", "held");
    writeFile(dir.path() / "out" / "p.spef.velmora-Ab3xZ9", "another file's");
    writeFile(dir.path() / "out" / "o.spef.velmora-short", "mine");
    const int held = ::open((dir.path() / "out" / "o.spef.velmora-HELD01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto result = runVelmora(dir.path(), {"--spef", "out/o.spef", "--rc", "1,1", "c"});
    ::close(held);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "velmora: out/o.spef: removed 1 temporary file of it that runs which did not "
              "finish left behind (409 bytes freed)\n");
    EXPECT_EQ(listDirectory(dir.path() / "out"),
              (std::vector<std::string>{"o.spef", "o.spef.velmora-HELD01", "o.spef.velmora-short",
                                        "p.spef.velmora-Ab3xZ9"}));
}

TEST(StaleTemporaries, NamesOfVelmorasOwn) {
    for (const auto& [name, ours] : std::vector<std::pair<std::string, bool>>{
             {"c.tre.velmora-Ab3xZ9", true},
             {"c.net.velmora-000000", true},
             {"x.spef.velmora-zzzzzz", true},
             {"c.tre.velmora-Ab3xZ", false},
             {"c.tre.velmora-Ab3x-9", false},
             {"c.tre.backup", false},  // a user's file: six letters after the name
             {"c.tre.Ab3xZ9", false},
             {"c.txt.velmora-Ab3xZ9", false},
             {".tre.velmora-Ab3xZ9", false},
             {"c.tre", false}}) {
        EXPECT_EQ(isTemporaryName(name), ours) << name;
    }
}

// `--spef -` into a pipe whose reader goes away: the run ends by SIGPIPE,
// as any program in a pipeline, and its temporary tree file goes with it.
TEST(BrokenPipe, LeavesNoTemporaryFile) {
    TempDir dir;
    std::string net;
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i);
        net += "NET n" + n + "\nSource s" + n + " 0 0\nSink a" + n + " 1 1\nSink b" + n +
               " 2 0\nENDNET\n";
    }
    writeFile(dir.path() / "DATA" / "t1" / "t1.net", net);
    writeFile(dir.path() / "DATA" / "t1" / "t1.tre", "old tree\n");
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    RunOptions options;
    options.standardOutput = fifo.string();
    Child child(dir.path(), {"--topology", "steiner", "--spef", "-", "--rc", "3,0.15", "t1"},
                options);
    // Take the first bytes, as `head -c 100` does, then go.
    std::string got;
    char buffer[100];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < 100 && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::read(reader, buffer, sizeof buffer - got.size());
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(reader);
    const auto result = child.wait();
    EXPECT_EQ(result.status, 128 + SIGPIPE) << result.err;
    EXPECT_EQ(got.substr(0, 6), "*SPEF ");
    EXPECT_EQ(listDirectory(dir.path() / "DATA" / "t1"),
              (std::vector<std::string>{"t1.net", "t1.tre"}));
    EXPECT_EQ(readFile(dir.path() / "DATA" / "t1" / "t1.tre"), "old tree\n");
}

}  // namespace
