#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "bench/two_input_command.h"
#include "check/check_command.h"
#include "usage.h"
#include "velmora.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;
constexpr int kExitFindings = 3;

int write(std::string_view text, int status) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
}

int usageError(const char* usage) {
    std::fprintf(stderr, "velmora: usage: %s\n", usage);
    return kExitUsage;
}

// A thread count from 1 to 1024.
bool parseJobs(std::string_view text, unsigned& jobs) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    return error == std::errc() && end == text.data() + text.size() && jobs >= 1 && jobs <= 1024;
}

// velmora --check NAME
int runCheck(int argc, char** argv) {
    if (argc <= 2) return usageError("velmora --check NAME");
    switch (checkCircuit(argv[2])) {
        case CheckStatus::clean:
            return kExitSuccess;
        case CheckStatus::findings:
            return kExitFindings;
        case CheckStatus::failed:
            return kExitFailure;
    }
    return kExitFailure;
}

// velmora --two-input [--verify] FILE, --verify before or after FILE.
int runTwoInput(int argc, char** argv) {
    bool verify = false;
    const char* file = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verify") == 0 && !verify) {
            verify = true;
        } else if (file == nullptr) {
            file = argv[i];
        } else {
            return usageError("velmora --two-input [--verify] FILE");
        }
    }
    if (file == nullptr) return usageError("velmora --two-input [--verify] FILE");
    switch (rewriteNetlistFile(file, verify)) {
        case TwoInputStatus::rewritten:
            return kExitSuccess;
        case TwoInputStatus::notProved:
            return kExitFindings;
        case TwoInputStatus::failed:
            return kExitFailure;
    }
    return kExitFailure;
}

// A write into stdout's buffer can succeed while the final flush fails (a full
// disk, a closed pipe), so success is only claimed once stdout is closed.
bool closeStandardOutput() {
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    if (!failedBefore && !closeFailed) return true;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "velmora: standard output: %s\n", std::strerror(error));
    return false;
}

int run(int argc, char** argv) {
    if (argc <= 1) return write("velmora circuitName\n", kExitUsage);
    const std::string_view first = argv[1];
    if (first == "--help") return write(helpText(), kExitSuccess);
    if (first == "--version") return write(versionText(), kExitSuccess);
    if (first == "--check") return runCheck(argc, argv);
    if (first == "--two-input") return runTwoInput(argc, argv);
    unsigned jobs = 0;
    const char* name = argv[1];
    if (first == "--jobs") {
        if (argc <= 3 || !parseJobs(argv[2], jobs)) return usageError("velmora --jobs N NAME");
        name = argv[3];
    }
    const auto status = transNonInvToInv(name, jobs);
    return status == ConversionStatus::converted ? kExitSuccess : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // Beyond the file-size limit, a write should fail with EFBIG and be reported
    // like a full disk, instead of killing the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = kExitFailure;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Reached after unwinding, so a temporary tree file is already removed.
        std::fputs("velmora: out of memory\n", stderr);
        status = kExitFailure;
    }
    return closeStandardOutput() ? status : kExitFailure;
}
