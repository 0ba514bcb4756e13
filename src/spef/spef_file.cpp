#include "spef/spef_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "parasitics/wire_density.h"
#include "support/ordered_pipeline.h"

namespace {

std::string spefDate() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        // Taken only if the whole value is a non-negative number: "0" gives "Thu Jan 01 00:00:00
        // 1970", while "12x" keeps the clock's time.
        if (end != epoch && *end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &utc);
    return text;
}

// A file opened for reading, closed when it goes.
class ReadFile {
  public:
    explicit ReadFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Nodes in a batch of nets: enough to make a thread's work worth its hand-over.
constexpr std::size_t kBatchNodes = std::size_t{1} << 14;

// Nets read together and written as SPEF text together.
struct SpefBatch {
    std::vector<NamedTree> nets;           // kept from batch to batch, with their room
    std::vector<std::uint64_t> firstPins;  // each net's first pin in the whole file
    std::size_t count = 0;
    OutputBuffer text{OutputBuffer::kInMemory};
    std::optional<std::string> fault;
    // A batch is written by one thread at a time: its writer's arrays are its own.
    std::optional<SpefNetWriter> writer;

    bool next(NamedTreeReader& reader, std::uint64_t& pinsBefore) {
        if (count == nets.size()) nets.emplace_back(), firstPins.emplace_back();
        if (!reader.next(nets[count])) return false;
        firstPins[count] = pinsBefore;
        pinsBefore += nets[count].pinNames.size();
        ++count;
        return true;
    }
    const NamedTree& last() const { return nets[count - 1]; }
};

}  // namespace

namespace {

// Writes the batch's nets, with the import's directions and layers (one a
// pin of the net file).
void writeBatch(SpefBatch& batch, const WireValues& wire, const SpefOptions& options) {
    for (std::size_t i = 0; i < batch.count && !batch.fault; ++i) {
        const std::uint64_t end = batch.firstPins[i] + batch.nets[i].pinNames.size();
        if ((options.directions != nullptr && end > options.directions->size()) ||
            (options.layers != nullptr && end > options.layers->size())) {
            batch.fault = "the design's pins end before net " + batch.nets[i].name +
                          "'s: they are not the net file's";
            break;
        }
        const PinDirection* known = options.directions != nullptr
                                        ? options.directions->data() + batch.firstPins[i]
                                        : nullptr;
        NetPins pins;
        if (options.layers != nullptr) pins.layers = options.layers->data() + batch.firstPins[i];
        if (options.reaches != nullptr && end <= options.reaches->size()) {
            pins.reaches = options.reaches->data() + batch.firstPins[i];
        }
        if (!batch.writer) batch.writer.emplace(wire, options.names);
        batch.fault = batch.writer->write(batch.text, batch.nets[i], known, pins);
    }
}

// Nets are read here, in batches, and written as SPEF text on `jobs`
// threads, the batches' text going out in file order.
std::optional<Failure> writeNets(NamedTreeReader& reader, OutputBuffer& out,
                                 const std::string& netLabel, const WireValues& wire,
                                 const SpefOptions& options) {
    OrderedPipeline<SpefBatch> pipeline(
        options.jobs > 1 ? options.jobs - 1 : 0,
        [&wire, &options](SpefBatch& batch) { writeBatch(batch, wire, options); }, true);
    std::vector<std::unique_ptr<SpefBatch>> spare;
    std::optional<Failure> failure;
    const auto retire = [&] {
        auto batch = pipeline.retireOldest();
        if (!failure && batch->fault) failure = Failure{netLabel, 0, *batch->fault};
        if (!failure) out.append(batch->text.contents());
        batch->text.clear();
        batch->fault.reset();
        batch->count = 0;
        spare.push_back(std::move(batch));
    };
    bool more = true;
    std::uint64_t pinsBefore = 0;
    while (more && !failure && out.error() == 0) {
        std::unique_ptr<SpefBatch> batch;
        if (!spare.empty()) {
            batch = std::move(spare.back());
            spare.pop_back();
        } else {
            batch = std::make_unique<SpefBatch>();
        }
        std::size_t nodes = 0;
        while (nodes < kBatchNodes && (more = batch->next(reader, pinsBefore)))
            nodes += batch->last().nodes.size();
        if (batch->count == 0) break;
        pipeline.submit(std::move(batch));
        if (pipeline.inFlight() > std::size_t{options.jobs} + 2) retire();
    }
    while (pipeline.inFlight() > 0) retire();
    if (!failure && reader.failure()) failure = reader.failure();
    return failure;
}

// Why the net file or the tree file cannot be read back, if either cannot.
std::optional<Failure> unreadable(const SpefSource& source) {
    if (source.netPath.empty()) {
        return Failure{source.netLabel, 0,
                       "--spef reads the net file back: it cannot be a FIFO or device"};
    }
    // Read a second time: a FIFO would wait for a writer that never comes.
    struct stat status {};
    if (::stat(source.netPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return Failure{source.netLabel, 0,
                       "--spef reads the net file a second time: it must be a regular "
                       "file"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Failure> writeSpef(const SpefSource& source, int spefFd, const std::string& spefLabel,
                                 const WireValues& wire, const SpefOptions& options) {
    if (auto failure = unreadable(source)) return failure;
    const ReadFile net(source.netPath);
    if (net.fd() < 0) return Failure{source.netLabel, 0, std::strerror(errno)};
    if (source.treePath.empty()) {
        return Failure{source.treeLabel, 0,
                       "--spef reads the tree back: it cannot be a FIFO or device"};
    }
    const ReadFile tree(source.treePath);
    if (tree.fd() < 0) return Failure{source.treeLabel, 0, std::strerror(errno)};
    // The coupling counts the other nets' wire where each net runs.
    WireValues counted = wire;
    std::optional<WireDensity> density;
    if (auto failure = addDensity({source.treePath, source.treeLabel}, density, counted)) {
        return failure;
    }
    NamedTreeReader reader(net.fd(), source.netLabel, tree.fd(), source.treeLabel);
    std::string name;
    if (auto failure = reader.readHeader(name)) return failure;
    OutputBuffer out(spefFd);
    writeSpefHeader(out, source.circuit, spefDate(), options.names);
    if (auto failure = writeNets(reader, out, source.netLabel, counted, options)) return failure;
    if (!out.flush()) return Failure{spefLabel, 0, std::strerror(out.error())};
    return std::nullopt;
}

std::optional<Failure> writeSpefFile(const SpefRequest& request,
                                     std::optional<ReplacementFile>& file, const SpefSource& source,
                                     const SpefOptions& options) {
    const bool standardOutput = request.path == "-";
    if (!standardOutput) {
        file.emplace(request.path);
        if (file->fd() < 0) return file->failure();
    }
    return writeSpef(source, standardOutput ? STDOUT_FILENO : file->fd(),
                     standardOutput ? "standard output" : request.path, request.wire, options);
}
