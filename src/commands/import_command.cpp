#include "commands/import_command.h"

#include "net/net_file.h"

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

#include "design/bookshelf_reader.h"
#include "design/cell_library.h"
#include "design/def_reader.h"
#include "design/design_error.h"
#include "design/lef_reader.h"
#include "parasitics/layered_wire.h"
#include "parasitics/wire_model.h"
#include "support/circuit_files.h"
#include "support/cleanup_signals.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "support/replacement_file.h"
#include "tree/tree_conversion.h"
#include "tree/tree_figures.h"

namespace {

// A folder that this run made, removed again when the run fails and the
// folder is still empty, so that a failed import leaves nothing behind.
class MadeDirectory {
  public:
    std::optional<Failure> make(const std::string& path) {
        if (::mkdir(path.c_str(), 0777) == 0) {
            path_ = path;
            return std::nullopt;
        }
        if (errno == EEXIST) return std::nullopt;
        const int error = errno;
        return Failure{path, 0, std::string("cannot create the folder: ") + std::strerror(error)};
    }
    void keep() { path_.clear(); }
    ~MadeDirectory() {
        if (!path_.empty()) ::rmdir(path_.c_str());  // fails, as it should, when not empty
    }

  private:
    std::string path_;
};

// Thrown on the reader thread once the conversion has stopped reading: the
// rest of the design need not be read.
struct ConversionStopped {};

class Import {
  public:
    Import(const ImportRequest& request, PinCounters& counters)
        : request_(request), counters_(counters), netlist_(request.verilog.empty()) {}

    std::optional<Failure> run() {
        for (const std::string& lef : request_.lefs) readLef(lef, library_);
        library_.resolvePinLayers();
        std::optional<SpefRequest> spef = request_.spef;
        std::string horizontal = request_.horizontalLayer;
        std::string vertical = request_.verticalLayer;
        if (spef && request_.chooseLayers) {
            if (auto failure = lowestWireLayers(library_, horizontal, vertical)) return failure;
            reportNote("--wire-layers", "none given: the lowest routing layers above the pins', " +
                                            horizontal + " (horizontal) and " + vertical +
                                            " (vertical), carry the wire");
        }
        if (spef && !horizontal.empty()) {
            std::vector<std::string> notes;
            const auto failure = wireOfLayers(library_, {horizontal, vertical, request_.layerFile},
                                              spef->wire, notes);
            if (failure) return failure;
            for (const std::string& note : notes) reportNote("--wire-layers", note);
        }

        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        const std::string folder = circuitFolderOf(request_.circuitName);
        MadeDirectory data;
        MadeDirectory circuit;
        if (auto failure = data.make("./DATA")) return failure;
        if (auto failure = circuit.make(folder)) return failure;
        DirectoryLock lock(notesOnStandardError());
        if (auto failure = lock.lock(folder, DirectoryLock::Mode::exclusive)) return failure;
        ReplacementFile netFile(netPath);
        tellStaleRemoved(netFile, notesOnStandardError());
        if (netFile.fd() < 0) return netFile.failure();
        ReplacementFile treeFile(treePath);
        tellStaleRemoved(treeFile, notesOnStandardError());
        if (treeFile.fd() < 0) return treeFile.failure();

        // A FIFO or device in place of the net file is written in place: the
        // conversion reads the text from a pipe, not back from the file.
        if (auto failure = readAndConvert(netFile.fd(), netPath, treeFile.fd(), treePath)) {
            return failure;
        }
        std::optional<ReplacementFile> spefFile;
        if (spef) {
            // Its faults name the design: the net file is not in place yet.
            const SpefSource source{netFile.temporaryPath(), request_.design,
                                    treeFile.temporaryPath(), treePath,
                                    counts_.design.empty() ? request_.circuitName : counts_.design};
            const SpefOptions options{request_.jobs, &directions_, &layers_, &netlist_.spelling(),
                                      &reaches_};
            const auto failure = writeSpefFile(*spef, spefFile, source, options);
            if (spefFile) tellStaleRemoved(*spefFile, notesOnStandardError());
            if (failure) return failure;
        }
        std::optional<ReplacementFile> verilogFile;
        if (!request_.verilog.empty()) {
            if (auto failure = writeVerilog(verilogFile)) return failure;
        }
        if (auto failure = commitAll({&netFile, &treeFile, spefFile ? &*spefFile : nullptr,
                                      verilogFile ? &*verilogFile : nullptr})) {
            return failure;
        }
        data.keep();
        circuit.keep();
        return std::nullopt;
    }

    /// The readers' warnings, in the order they were found.
    std::vector<Failure> warnings() const {
        std::vector<Failure> all = library_.warnings;
        all.insert(all.end(), counts_.warnings.begin(), counts_.warnings.end());
        return all;
    }

    const ImportCounts& counts() const { return counts_; }

  private:
    // The design's netlist, to its replacement file or standard output.
    std::optional<Failure> writeVerilog(std::optional<ReplacementFile>& file) {
        const bool standardOutput = request_.verilog == "-";
        if (!standardOutput) {
            file.emplace(request_.verilog);
            tellStaleRemoved(*file, notesOnStandardError());
            if (file->fd() < 0) return file->failure();
        }
        OutputBuffer out(standardOutput ? STDOUT_FILENO : file->fd());
        netlist_.write(out, counts_.design);
        if (!out.flush()) {
            return Failure{standardOutput ? "standard output" : request_.verilog, 0,
                           std::strerror(out.error())};
        }
        return std::nullopt;
    }

    // Reads the design into net text written to `netFd`, and converts that
    // text into `treeFd`. The design is read on a thread of its own, which
    // also hands the text through a pipe to the conversion on this thread.
    std::optional<Failure> readAndConvert(int netFd, const std::string& netPath, int treeFd,
                                          const std::string& treePath) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            const int error = errno;
            return Failure{netPath, 0, std::string("cannot make a pipe: ") + std::strerror(error)};
        }
        // A large pipe lets both sides work in long runs (a hint: the kernel may refuse it).
        (void)::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        std::exception_ptr readerFailure;
        int netError = 0;
        int pipeError = 0;
        // A raw thread, not the ordered pipeline: the reader runs alongside the
        // conversion for the whole import, feeding it, where the pipeline's
        // work is items retired in order; it catches all it throws itself.
        std::thread reader;
        try {
            reader = std::thread([&] {
                // A conversion that stops early closes the pipe: a write then
                // fails with EPIPE instead of ending the process. The cleanup
                // signals are the main thread's to take.
                blockCleanupSignalsInThisThread();
                sigset_t pipeSignal;
                ::sigemptyset(&pipeSignal);
                ::sigaddset(&pipeSignal, SIGPIPE);
                ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                OutputBuffer text(netFd);
                text.mirrorTo(ends[1]);
                try {
                    readDesign(text);
                    if (!text.flush()) netError = text.error();
                } catch (const ConversionStopped&) {
                } catch (...) {
                    readerFailure = std::current_exception();
                }
                pipeError = text.mirrorError();
                ::close(ends[1]);
            });
        } catch (const std::system_error& error) {
            ::close(ends[0]);
            ::close(ends[1]);
            return Failure{netPath, 0, std::string("cannot start a thread: ") + error.what()};
        }
        // Closing the pipe before the join lets a reader blocked on it go on,
        // also when the conversion throws (running out of memory).
        const auto stopReader = [&] {
            ::close(ends[0]);
            reader.join();
        };
        std::optional<Failure> failure;
        try {
            failure = convertNetFile(ends[0], netPath, treeFd, treePath, request_.circuitName,
                                     request_.jobs, request_.topology, counters_);
        } catch (...) {
            stopReader();
            throw;
        }
        stopReader();
        // A design fault cuts the text short: it, not the conversion's view
        // of the cut, is the news. A conversion that stopped first stopped the
        // reader without a fault of its own.
        if (readerFailure) std::rethrow_exception(readerFailure);
        if (failure) return failure;
        if (netError != 0) return Failure{netPath, 0, std::strerror(netError)};
        // The conversion may have finished on text cut short: never a success.
        if (pipeError != 0) {
            return Failure{netPath, 0,
                           std::string("cannot hand the net text to the conversion: ") +
                               std::strerror(pipeError)};
        }
        return std::nullopt;
    }

    void readDesign(OutputBuffer& text) {
        NetFileWriter writer(text, [&text] {
            if (text.mirrorError() != 0) throw ConversionStopped{};
        });
        if (request_.spef) writer.keepPinFactsIn(directions_, layers_, &reaches_);
        if (request_.format == ImportRequest::Format::def) {
            text.append(kMicronsLine);
            // The netlist spells the names of the SPEF too.
            const bool names = !request_.verilog.empty() || request_.spef;
            readDef(request_.design, library_, writer, names ? &netlist_ : nullptr);
            netlist_.finish();
        } else {
            readBookshelf(request_.design, writer);
        }
        counts_ = writer.counts();
    }

    const ImportRequest& request_;
    PinCounters& counters_;
    CellLibrary library_;
    ImportCounts counts_;
    PinDirections directions_;  // for the SPEF's *CONN
    PinLayers layers_;          // for its vias
    PinReaches reaches_;        // and where its pins' shapes are
    DesignNetlist netlist_;     // for --verilog, and the names of --spef
};

}  // namespace

ImportStatus importDesign(const ImportRequest& request, PinCounters& counters) {
    Import import(request, counters);
    std::optional<Failure> failure;
    try {
        failure = import.run();
    } catch (const DesignError& error) {
        failure = error.failure();
    } catch (const std::length_error&) {
        failure = Failure{request.design, 0, "too many names to hold"};
    }
    for (const Failure& warning : import.warnings()) {
        reportNote(warning.file, warning.line, "warning: " + warning.reason);
    }
    if (failure) {
        reportFailure(*failure);
        return ImportStatus::failed;
    }
    reportNote(request.design, importSummary(import.counts()));
    return ImportStatus::imported;
}
