#include "design/import_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "design/bookshelf_reader.h"
#include "design/cell_library.h"
#include "design/def_reader.h"
#include "design/design_error.h"
#include "net/net_file.h"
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

// Copies what `from` holds, from its start, to `to`.
bool copyDescriptor(int from, int to, int& error) {
    if (::lseek(from, 0, SEEK_SET) != 0) {
        error = errno;
        return false;
    }
    OutputBuffer out(to);
    std::unique_ptr<char[]> block(new char[1 << 16]);
    for (;;) {
        const ssize_t got = ::read(from, block.get(), 1 << 16);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        out.append({block.get(), static_cast<std::size_t>(got)});
    }
    out.flush();
    error = out.error();
    return error == 0;
}

class Import {
  public:
    Import(const ImportRequest& request, PinCounters& counters)
        : request_(request), counters_(counters) {}

    std::optional<ConversionFailure> run() {
        CellLibrary library;
        for (const std::string& lef : request_.lefs) readLef(lef, library);

        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        if (auto failure = makeDirectory("./DATA")) return failure;
        if (auto failure = makeDirectory("./DATA/" + request_.circuitName)) return failure;
        ReplacementFile netFile(netPath);
        if (netFile.fd() < 0) return netFile.failure();
        ReplacementFile treeFile(treePath);
        if (treeFile.fd() < 0) return treeFile.failure();

        // The conversion reads the net text back: from the temporary file, or,
        // for a FIFO or device, from a private copy handed over after.
        std::FILE* scratch = nullptr;
        int netFd = netFile.fd();
        if (netFile.inPlace()) {
            scratch = std::tmpfile();
            if (scratch == nullptr) {
                const int error = errno;
                return ConversionFailure{
                    netPath, 0,
                    std::string("cannot create a scratch file: ") + std::strerror(error)};
            }
            netFd = ::fileno(scratch);
        }
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closeScratch(
            scratch, [](std::FILE* f) { return f != nullptr ? std::fclose(f) : 0; });

        OutputBuffer netText(netFd);
        NetFileWriter writer(netText);
        if (request_.format == ImportRequest::Format::def) {
            readDef(request_.design, library, writer);
        } else {
            readBookshelf(request_.design, writer);
        }
        if (!netText.flush()) return ConversionFailure{netPath, 0, std::strerror(netText.error())};
        if (::lseek(netFd, 0, SEEK_SET) != 0) {
            return ConversionFailure{netPath, 0, std::strerror(errno)};
        }
        if (auto failure =
                convertNetFile(netFd, netPath, treeFile.fd(), treePath, request_.circuitName,
                               request_.jobs, request_.topology, counters_)) {
            return failure;
        }
        int error = 0;
        if (scratch != nullptr && !copyDescriptor(netFd, netFile.fd(), error)) {
            return ConversionFailure{netPath, 0, std::strerror(error)};
        }
        if (!netFile.commit()) return netFile.failure();
        if (!treeFile.commit()) return treeFile.failure();
        counts_ = writer.counts();
        return std::nullopt;
    }

    const ImportCounts& counts() const { return counts_; }

  private:
    const ImportRequest& request_;
    PinCounters& counters_;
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
    const std::string summary = importSummary(request.design, import.counts());
    std::fputs(summary.c_str(), stderr);
    return ImportStatus::imported;
}
