// Where the tree file goes: through symbolic links, never over a file the user
// may not write, and never half-written when memory runs out.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::listDirectory;
using testing_support::makeCharacterDevice;
using testing_support::readFile;
using testing_support::RunOptions;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The exact text expected in c.tre for the net file that Circuit writes: net n has no pins, so its
// TREE line is followed by no rows. The tests compare it byte for byte, so any change to the
// header or the blank line shows up here.
const std::string kTree = "Circuit\tc\n#\tpinID\ttype\tx\ty\tparentID\n\nTREE\tn\n";

// A workspace holding one circuit, c, with a one-net input and no tree file yet. Each test first
// puts its own kind of object at treePath(), then runs the program from the workspace root, which
// is why expected messages start with ./DATA/c.
struct Circuit {
    TempDir dir;
    Circuit() { writeFile(circuitDir() / "c.net", "NET n\n"); }
    fs::path circuitDir() const { return dir.path() / "DATA" / "c"; }
    fs::path treePath() const { return circuitDir() / "c.tre"; }
};

TEST(SymlinkedTreeFile, ReplacesTheTargetAndKeepsTheLink) {
    Circuit circuit;
    const fs::path elsewhere = circuit.dir.path() / "elsewhere";
    writeFile(elsewhere / "t.tre", "old tree\n");
    // A relative link is resolved from the directory holding it, so from DATA/c the two steps up
    // reach the workspace root. Resolving it from the working directory would miss the target.
    fs::create_symlink("../../elsewhere/t.tre", circuit.treePath());
    const auto result = runVelmora(circuit.dir.path(), {"c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(circuit.treePath()));
    EXPECT_EQ(fs::read_symlink(circuit.treePath()), "../../elsewhere/t.tre");
    EXPECT_EQ(readFile(elsewhere / "t.tre"), kTree);
    // A temporary file left beside the target, rather than beside the link, would show up in this
    // listing.
    EXPECT_EQ(listDirectory(elsewhere), (std::vector<std::string>{"t.tre"}));
}

TEST(SymlinkedTreeFile, DanglingLinkGetsItsTargetCreated) {
    Circuit circuit;
    fs::create_directories(circuit.dir.path() / "elsewhere");
    // A chain of two links, the last one dangling.
    fs::create_symlink("middle.tre", circuit.treePath());
    // This link is absolute while the first is relative, so one chain covers both forms. The
    // directory elsewhere exists but t.tre does not, so the run has to create it.
    fs::create_symlink(circuit.dir.path() / "elsewhere" / "t.tre",
                       circuit.circuitDir() / "middle.tre");
    const auto result = runVelmora(circuit.dir.path(), {"c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(circuit.treePath()));
    EXPECT_EQ(readFile(circuit.dir.path() / "elsewhere" / "t.tre"), kTree);
}

TEST(SymlinkedTreeFile, LinkLoopFails) {
    Circuit circuit;
    // The link names itself, so following it never reaches a file.
    fs::create_symlink("c.tre", circuit.treePath());
    const auto result = runVelmora(circuit.dir.path(), {"c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: ./DATA/c/c.tre: Too many levels of symbolic links\n");
}

// Opens the workspace to the unprivileged user that root runs these tests as.
void openToEveryone(const fs::path& root) {
    // The recursive iterator below does not yield the root itself, so it is opened separately.
    fs::permissions(root, fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Only directories change. File modes set beforehand survive, which the read-only and
        // unreadable file tests rely on, but a directory restricted beforehand would be opened
        // again, so such a restriction must come after this call.
        if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all);
    }
}

// Root bypasses permission checks, so a test that expects "Permission denied" must run the program
// as another user.
RunOptions unprivileged() {
    RunOptions options;
    options.asUnprivilegedUser = true;
    return options;
}

// Renaming a new file over an old one needs write permission on the directory only, so a plain
// replacement would succeed here. The test requires the file's own mode to be respected as well.
TEST(ReadOnlyTreeFile, IsRefusedThoughTheDirectoryIsWritable) {
    Circuit circuit;
    writeFile(circuit.treePath(), "old tree\n");
    fs::permissions(circuit.treePath(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    openToEveryone(circuit.dir.path());
    const auto result = runVelmora(circuit.dir.path(), {"c"}, unprivileged());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: ./DATA/c/c.tre: Permission denied\n");
    EXPECT_EQ(readFile(circuit.treePath()), "old tree\n");
    EXPECT_EQ(listDirectory(circuit.circuitDir()), (std::vector<std::string>{"c.net", "c.tre"}));
}

TEST(UnopenableNetFile, SaysNoFileAndTheReason) {
    Circuit unreadable;
    fs::permissions(unreadable.circuitDir() / "c.net", fs::perms::none);
    openToEveryone(unreadable.dir.path());
    auto result = runVelmora(unreadable.dir.path(), {"c"}, unprivileged());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "no file : ./DATA/c/c.net\n");
    EXPECT_EQ(result.err, "velmora: ./DATA/c/c.net: Permission denied\n");

    TempDir notADirectory;
    // DATA/c is itself a file, so c.net cannot be looked up beneath it. Standard output still
    // names the net file, while the error names the path component that is wrong.
    writeFile(notADirectory.path() / "DATA" / "c", "a file where the directory should be");
    result = runVelmora(notADirectory.path(), {"c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "no file : ./DATA/c/c.net\n");
    EXPECT_EQ(result.err, "velmora: ./DATA/c: a file where a folder should be\n");
}

// A FIFO or a character device at the tree path is written in place, never
// replaced: replacing a link to /dev/null would replace the system's device.
TEST(SpecialTreeFile, FifoIsWrittenInPlaceForItsReader) {
    for (const char* jobs : {"1", "4"}) {
        Circuit circuit;
        ASSERT_EQ(::mkfifo(circuit.treePath().c_str(), 0644), 0);
        std::string received;
        // Opening a FIFO for reading blocks until a writer opens it, and the reverse, so the
        // reader needs its own thread, started before the run. It reads until the writing end is
        // closed.
        std::thread reader([&] {
            std::ifstream fifo(circuit.treePath());
            std::ostringstream all;
            all << fifo.rdbuf();
            received = all.str();
        });
        const auto result = runVelmora(circuit.dir.path(), {"--jobs", jobs, "c"});
        // The join comes before the checks: it makes received safe to read, and a failed assertion
        // that returned with the thread still joinable would terminate the test program.
        reader.join();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(received, kTree);
        EXPECT_TRUE(fs::is_fifo(circuit.treePath()));
        EXPECT_EQ(listDirectory(circuit.circuitDir()),
                  (std::vector<std::string>{"c.net", "c.tre"}));
    }
}

TEST(SpecialTreeFile, CharacterDeviceIsWrittenInPlaceDirectlyAndThroughALink) {
    Circuit circuit;
    const fs::path device = circuit.dir.path() / "null";
    if (!makeCharacterDevice(device, 1, 3)) GTEST_SKIP() << "only root may make a device node";
    for (const bool throughLink : {false, true}) {
        // The path that must still be a device afterwards: the tree path itself in the first
        // round, the link's target in the second.
        const fs::path node = throughLink ? device : circuit.treePath();
        if (throughLink) {
            fs::remove(circuit.treePath());
            fs::create_symlink(device, circuit.treePath());
        } else {
            ASSERT_TRUE(makeCharacterDevice(circuit.treePath(), 1, 3));
        }
        const auto result = runVelmora(circuit.dir.path(), {"c"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fs::is_character_file(node));
        EXPECT_EQ(fs::is_symlink(circuit.treePath()), throughLink);
        EXPECT_EQ(listDirectory(circuit.circuitDir()),
                  (std::vector<std::string>{"c.net", "c.tre"}));
    }
}

TEST(SpecialTreeFile, SocketIsRefusedAndLeftAlone) {
    Circuit circuit;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = circuit.treePath().string();
    // The path needs room for its terminating null, so a length equal to the array size is already
    // too long.
    if (path.size() >= sizeof address.sun_path) GTEST_SKIP() << "temporary path too long";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto result = runVelmora(circuit.dir.path(), {"c"});
    ::close(listener);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: not a regular file, FIFO or character device\n");
    EXPECT_TRUE(fs::is_socket(circuit.treePath()));
    EXPECT_EQ(listDirectory(circuit.circuitDir()), (std::vector<std::string>{"c.net", "c.tre"}));
}

TEST(ReplacedTreeFile, KeepsTheOwnerWhenRootReplacesAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    Circuit circuit;
    writeFile(circuit.treePath(), "old tree\n");
    ASSERT_EQ(::chown(circuit.treePath().c_str(), 65534, 65534), 0);
    // Mode 0640 differs from the 0644 a new file commonly gets and the 0600 of a typical temporary
    // file, so finding it afterwards shows that it was carried over.
    ASSERT_EQ(::chmod(circuit.treePath().c_str(), 0640), 0);
    const auto result = runVelmora(circuit.dir.path(), {"c"});
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat status {};
    ASSERT_EQ(::stat(circuit.treePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    // The mask drops the file type bits: 0100640 & 07777 is 0640.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(circuit.treePath()), kTree);
}

TEST(ReadOnlyDirectory, IsNamedAsTheCulprit) {
    Circuit circuit;
    writeFile(circuit.treePath(), "old tree\n");
    openToEveryone(circuit.dir.path());
    // openToEveryone leaves files alone, so the tree file is made writable here. That leaves the
    // directory as the only obstacle.
    fs::permissions(circuit.treePath(), fs::perms::all);
    fs::permissions(circuit.circuitDir(), fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    const auto result = runVelmora(circuit.dir.path(), {"c"}, unprivileged());
    // Restored before the checks, since a skip or a failed assertion may leave the test early.
    fs::permissions(circuit.circuitDir(), fs::perms::all);
    // Without root the run may belong to the directory's owner, who keeps write permission, so
    // success proves nothing.
    if (::geteuid() != 0 && result.status == 0) GTEST_SKIP() << "the owner may write anyway";
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: ./DATA/c: cannot create a temporary file: Permission denied\n");
    EXPECT_EQ(readFile(circuit.treePath()), "old tree\n");
}

// Under every address-space limit, from too small to start up to enough, the
// run either converts or fails with a message; never an abort, never a
// temporary file left, never a torn tree.
TEST(OutOfMemory, IsReportedAndLeavesNoTemporaryFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#else
    Circuit circuit;
    std::string net;
    // Each net takes 37 bytes, 740,000 in all, so that some limits let the program start but not
    // finish.
    for (int i = 0; i < 20000; ++i) net += "NET n\nSource s 1 2\nSink k 3 4\nENDNET\n";
    writeFile(circuit.circuitDir() / "c.net", net);
    int outOfMemory = 0;
    int converted = 0;
    for (rlim_t megabytes = 1; megabytes <= 64; ++megabytes) {
        // Written anew for each limit, because a successful run replaces it and the next failure
        // must be compared with the old text.
        writeFile(circuit.treePath(), "old tree\n");
        RunOptions options;
        // Shifting by 20 turns MiB into bytes: 3 becomes 3,145,728.
        options.addressSpaceLimit = megabytes << 20;
        const auto result = runVelmora(circuit.dir.path(), {"c"}, options);
        // An abort would be reported as 128 + SIGABRT, which is not skipped here and so fails the
        // assertion below.
        if (result.status == 126 || result.status == 127 || result.status == 128 + SIGSEGV)
            continue;  // too little to start at all
        ASSERT_TRUE(result.status == 0 || result.status == 2)
            << megabytes << " MiB: status " << result.status << " " << result.err;
        EXPECT_EQ(listDirectory(circuit.circuitDir()),
                  (std::vector<std::string>{"c.net", "c.tre"}));
        if (result.status == 2) {
            EXPECT_EQ(result.err, "velmora: out of memory\n") << megabytes << " MiB";
            EXPECT_EQ(readFile(circuit.treePath()), "old tree\n");
            ++outOfMemory;
        } else {
            ++converted;
        }
    }
    // Both outcomes must occur at least once; otherwise a sweep in which every limit was skipped
    // would pass.
    EXPECT_GT(outOfMemory, 0);
    EXPECT_GT(converted, 0);
#endif
}

}  // namespace
