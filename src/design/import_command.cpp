#include "design/import_command.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "circuit_files.h"
#include "design/bookshelf_reader.h"
#include "design/cell_library.h"
#include "design/def_reader.h"
#include "design/design_error.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "tree/replacement_file.h"
#include "tree/tree_conversion.h"

namespace {

std::optional<ConversionFailure> makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return std::nullopt;
    const int error = errno;
    return ConversionFailure{path, 0,
                             std::string("cannot create the folder: ") + std::strerror(error)};
}

class Import {
  public:
    Import(const ImportRequest& request, PinCounters& counters)
        : request_(request), counters_(counters) {}

    std::optional<ConversionFailure> run() {
        for (const std::string& lef : request_.lefs) readLef(lef, library_);

        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        if (auto failure = makeDirectory("./DATA")) return failure;
        if (auto failure = makeDirectory("./DATA/" + request_.circuitName)) return failure;
        ReplacementFile netFile(netPath);
        if (netFile.fd() < 0) return netFile.failure();
        ReplacementFile treeFile(treePath);
        if (treeFile.fd() < 0) return treeFile.failure();

        // A FIFO or device in place of the net file is written in place: the
        // conversion reads the text from a pipe, not back from the file.
        if (auto failure = readAndConvert(netFile.fd(), netPath, treeFile.fd(), treePath)) {
            return failure;
        }
        if (!netFile.commit()) return netFile.failure();
        if (!treeFile.commit()) return treeFile.failure();
        return std::nullopt;
    }

    const ImportCounts& counts() const { return counts_; }

  private:
    // Reads the design into net text written to `netFd`, and converts that
    // text into `treeFd`. The design is read on a thread of its own, which
    // also hands the text through a pipe to the conversion on this thread.
    std::optional<ConversionFailure> readAndConvert(int netFd, const std::string& netPath,
                                                    int treeFd, const std::string& treePath) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            const int error = errno;
            return ConversionFailure{netPath, 0,
                                     std::string("cannot make a pipe: ") + std::strerror(error)};
        }
        // A large pipe lets both sides work in long runs (a hint: the kernel may refuse it).
        (void)::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        std::exception_ptr readerFailure;
        int netError = 0;
        std::thread reader;
        try {
            reader = std::thread([&] {
                // A conversion that stops early closes the pipe: a write then
                // fails with EPIPE instead of ending the process.
                sigset_t pipeSignal;
                ::sigemptyset(&pipeSignal);
                ::sigaddset(&pipeSignal, SIGPIPE);
                ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                try {
                    OutputBuffer text(netFd);
                    text.mirrorTo(ends[1]);
                    readDesign(text);
                    if (!text.flush()) netError = text.error();
                } catch (...) {
                    readerFailure = std::current_exception();
                }
                ::close(ends[1]);
            });
        } catch (const std::system_error& error) {
            ::close(ends[0]);
            ::close(ends[1]);
            return ConversionFailure{netPath, 0,
                                     std::string("cannot start a thread: ") + error.what()};
        }
        // Closing the pipe before the join lets a reader blocked on it go on,
        // also when the conversion throws (running out of memory).
        const auto stopReader = [&] {
            ::close(ends[0]);
            reader.join();
        };
        std::optional<ConversionFailure> failure;
        try {
            failure = convertNetFile(ends[0], netPath, treeFd, treePath, request_.circuitName,
                                     request_.jobs, request_.topology, counters_);
        } catch (...) {
            stopReader();
            throw;
        }
        stopReader();
        if (readerFailure) std::rethrow_exception(readerFailure);
        if (netError != 0) return ConversionFailure{netPath, 0, std::strerror(netError)};
        return failure;
    }

    void readDesign(OutputBuffer& text) {
        NetFileWriter writer(text);
        if (request_.format == ImportRequest::Format::def) {
            readDef(request_.design, library_, writer);
        } else {
            readBookshelf(request_.design, writer);
        }
        counts_ = writer.counts();
    }

    const ImportRequest& request_;
    PinCounters& counters_;
    CellLibrary library_;
    ImportCounts counts_;
};

}  // namespace

ImportStatus importDesign(const ImportRequest& request, PinCounters& counters) {
    Import import(request, counters);
    std::optional<ConversionFailure> failure;
    try {
        failure = import.run();
    } catch (const DesignError& error) {
        failure = error.failure();
    } catch (const std::length_error&) {
        failure = ConversionFailure{request.design, 0, "too many names to hold"};
    }
    if (failure) {
        reportFailure(*failure);
        return ImportStatus::failed;
    }
    reportNote(request.design, importSummary(import.counts()));
    return ImportStatus::imported;
}
