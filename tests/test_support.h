#ifndef VELMORA_TESTS_TEST_SUPPORT_H_
#define VELMORA_TESTS_TEST_SUPPORT_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object dies.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// The header of the tree file of a circuit named "c", spelled out as the
/// tests expect it.
inline const std::string kTreeHeaderOfC = "Circuit\tc\n#\tpinID\ttype\tx\ty\tparentID\n\n";

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

/// `text` as one word of a shell command, whatever it holds (spaces,
/// apostrophes): between single quotes, each of its own as '\''.
std::string shellQuoted(const std::string& text);

/// The names of the entries in `directory`, sorted.
std::vector<std::string> listDirectory(const std::filesystem::path& directory);

/// The lines of `text`, each split at its tabs.
std::vector<std::vector<std::string>> tsvRows(const std::string& text);

struct RunOptions {
    rlim_t fileSizeLimit = RLIM_INFINITY;      ///< RLIMIT_FSIZE, with SIGXFSZ ignored
    rlim_t addressSpaceLimit = RLIM_INFINITY;  ///< RLIMIT_AS
    bool asUnprivilegedUser = false;           ///< when run as root, drop to nobody (uid/gid 65534)
    std::string standardOutput;                ///< a file to write standard output to, if not empty
    std::string standardInput;                 ///< a file to read standard input from, if not empty
    bool standardOutputClosed = false;         ///< start with descriptor 1 closed
};

struct RunResult {
    int status = -1;  ///< the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
    long peakMemoryKiB = 0;  ///< the peak resident set last seen while the process ran
};

/// A velmora process started in `directory` with `arguments`; its standard
/// output and error go to files read back by `wait`.
class Child {
  public:
    Child(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
          const RunOptions& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    /// Notes the process's peak memory now; `wait` does so while it waits.
    void sampleMemory();
    RunResult wait();

  private:
    TempDir captures_;
    pid_t pid_ = -1;
    long peakMemoryKiB_ = 0;
    bool customOutput_ = false;
};

/// Makes a character device node `path` (major, minor) of the test's own, in
/// its temporary directory; false when this user may not (only root may).
bool makeCharacterDevice(const std::filesystem::path& path, unsigned major, unsigned minor);

/// Runs velmora to completion.
RunResult runVelmora(const std::filesystem::path& directory,
                     const std::vector<std::string>& arguments, const RunOptions& options = {});

}  // namespace testing_support

#endif  // VELMORA_TESTS_TEST_SUPPORT_H_
