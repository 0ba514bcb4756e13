/*
 * Runs the velmora binary in a forked process and gathers its exit status, output and peak memory,
 * with temporary directories and small file helpers around that. runVelmora builds a Child, whose
 * constructor prepares paths and argv, forks and execs; wait then polls until the process ends and
 * reads the captured files back. Those captures lie in the Child's own TempDir, so they vanish
 * with it and the result holds copies. Setup failures in the parent throw, while those after fork
 * show only as exit status 126 or 127.
 */
#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Ends the quoted stretch, adds an escaped apostrophe and opens a new stretch: it's
            // becomes 'it'\''s'. Empty text still gives '', one empty word.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

TempDir::TempDir() {
    // mkdtemp writes the real name over the six X's, so it needs a string it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads keep failures from throwing, since an exception leaving a
    // destructor ends the program.
    std::error_code ignored;
    // Tests take write permission away from directories; give it back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // An entry is seen before the increment descends into it, so the permission added here is
        // what lets the walk enter.
        if (it->is_directory(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    // An empty file only sets failbit on `content`; str() then returns an empty string.
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing here brings out a write error that the destructor would swallow; a failed open is
    // caught by the same test.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> listDirectory(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // Empty cells between tabs are kept, but not one after a last tab: "a\t\tb" gives three
        // fields, "a\t" gives one, and an empty line an empty row.
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

namespace {

// VmHWM of a running velmora, 0 when it cannot be read: the process is gone,
// or has not yet left the copy of this process that fork made.
long peakMemoryKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    if (!std::getline(status, line) || line != "Name:\tvelmora") return 0;
    while (std::getline(status, line)) {
        // atol skips the blanks after the six-character label and stops before the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

}  // namespace

Child::Child(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
             const RunOptions& options)
    : customOutput_(!options.standardOutput.empty()) {
    const std::string outPath =
        customOutput_ ? options.standardOutput : (captures_.path() / "out").string();
    const std::string errPath = (captures_.path() / "err").string();
    std::string program = VELMORA_BINARY;
    const bool dropPrivileges = options.asUnprivilegedUser && ::geteuid() == 0;
    if (dropPrivileges) {
        // The build tree may lie where the unprivileged user cannot enter; a
        // copy in the run's directory, which the test opened to everyone, can be run.
        // Copied once a folder: the kernel may still refuse to overwrite a
        // program that a run has just finished executing.
        const auto copy = directory / ".velmora";
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::skip_existing);
        std::filesystem::permissions(
            copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
        program = copy.string();
    }
    // argv borrows the buffers of `program` and `arguments`, so `program` must have its final
    // value by now. It is built before fork because allocating is not allowed after it.
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ != 0) return;
    // In the child: only async-signal-safe calls until exec.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves out the exit handlers and buffered output copied from the parent.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (options.standardOutputClosed) ::close(1);
    if (!options.standardInput.empty()) {
        const int in = ::open(options.standardInput.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0) ::_exit(126);
    }
    // The redirections were opened before this, so a relative path in the options counts from the
    // test's own working directory.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    if (options.addressSpaceLimit != RLIM_INFINITY) {
        const struct rlimit limit = {options.addressSpaceLimit, options.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (dropPrivileges) {
        const gid_t nobody = 65534;
        // The user goes last: once setuid has given up root, the groups could no longer be
        // changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(126);
    }
    // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
    // instead of killing the process.
    if (options.fileSizeLimit != RLIM_INFINITY) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

bool makeCharacterDevice(const std::filesystem::path& path, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0;
}

Child::~Child() {
    // After `wait` pid_ is -1, which kill would take as every process it may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

RunResult Child::wait() {
    // The kernel's own peak for a child counts what it shared with this process
    // after fork, so the peak comes from the child's status while it runs.
    int raw = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) break;
        // An interrupted call is simply tried again.
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        sampleMemory();
        ::usleep(2000);
    }
    // The process is reaped and its number may be reused, so the destructor must not signal it.
    pid_ = -1;
    RunResult result;
    // Death by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.peakMemoryKiB = peakMemoryKiB_;
    if (!customOutput_) result.out = readFile(captures_.path() / "out");
    result.err = readFile(captures_.path() / "err");
    return result;
}

void Child::sampleMemory() {
    // The maximum keeps the earlier peak when a reading gives 0.
    peakMemoryKiB_ = std::max(peakMemoryKiB_, peakMemoryKiB(pid_));
}

RunResult runVelmora(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments, const RunOptions& options) {
    // The temporary Child lives until the full expression ends, after `wait` has made its result.
    return Child(directory, arguments, options).wait();
}

}  // namespace testing_support
