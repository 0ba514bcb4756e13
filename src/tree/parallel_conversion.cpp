#include "tree/parallel_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "net/line_reader.h"
#include "net/net_lines.h"
#include "net/record_scanner.h"
#include "support/output_buffer.h"

namespace {

// At most this many chunks of input and output are held: with the default
// chunk size, about 10 MiB even when every line grows eightfold ("Sink" alone
// becomes a whole Pin line), under 3 MiB for usual net files.
constexpr std::size_t kMaxChunksInFlight = 4;

struct Chunk {
    std::vector<char> bytes;  // lead-in, the lines, padding for the scanner
    std::size_t size = 0;
    std::uint64_t lineBefore = 0;
    PinCounters start;
    PinCounters end;  // as the conversion of this chunk left them
    OutputBuffer tree{OutputBuffer::kInMemory, OutputBuffer::kMaxReserve};  // grows to fit
    std::optional<ConversionFailure> failure;
    bool outOfMemory = false;
    bool done = false;

    std::string_view lines() const { return {bytes.data() + kScannerLeadIn, size}; }
};

class Pipeline {
  public:
    /// Starts `jobs` - 1 threads; the caller's own thread is the last one.
    Pipeline(const std::string& netPath, unsigned jobs) : netPath_(netPath) {
        // A thread that cannot start (no room for its stack or its state)
        // leaves fewer threads than asked for; with none, chunks convert on
        // submit. The threads already running are kept either way.
        try {
            workers_.reserve(jobs);
            for (unsigned i = 1; i < jobs; ++i) workers_.emplace_back([this] { work(); });
        } catch (const std::exception&) {
        }
    }

    ~Pipeline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        workAvailable_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    /// Queues a chunk; the caller keeps it alive until it is done.
    void submit(Chunk* chunk) {
        if (workers_.empty()) return convert(*chunk);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(chunk);
        }
        workAvailable_.notify_one();
    }

    /// Converts queued chunks meanwhile: the caller is one of the `jobs`.
    void waitUntilDone(const Chunk& chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!chunk.done) {
            if (queue_.empty()) {
                chunkDone_.wait(lock);
                continue;
            }
            Chunk* next = queue_.front();
            queue_.pop_front();
            lock.unlock();
            convert(*next);
            lock.lock();
        }
    }

  private:
    void work() {
        for (;;) {
            Chunk* chunk = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workAvailable_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                chunk = queue_.front();
                queue_.pop_front();
            }
            convert(*chunk);
        }
    }

    void convert(Chunk& chunk) {
        chunk.end = chunk.start;
        try {
            chunk.failure =
                convertNetLines(chunk.lines(), chunk.lineBefore, netPath_, chunk.tree, chunk.end);
        } catch (const std::bad_alloc&) {
            chunk.outOfMemory = true;  // thrown again on the caller's thread
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            chunk.done = true;
        }
        chunkDone_.notify_all();
    }

    const std::string& netPath_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable chunkDone_;
    std::deque<Chunk*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;  // last: started once the rest is ready
};

}  // namespace

std::optional<ConversionFailure> convertInParallel(int netFd, const std::string& netPath,
                                                   std::string_view circuitName,
                                                   const TreeOutput& output, PinCounters& counters,
                                                   unsigned jobs, std::size_t chunkBytes) {
    // Chunks' text goes out directly; only the header waits in the buffer.
    OutputBuffer tree(output.fd, OutputBuffer::kMaxReserve);
    const auto writeFailure = [&] {
        return ConversionFailure{output.path, 0, std::strerror(tree.error())};
    };
    writeTreeHeader(circuitName, tree);

    LineReader net(netFd, chunkBytes);
    // The chunks outlive the pipeline, whose end waits for its threads.
    std::deque<std::unique_ptr<Chunk>> inFlight;
    std::vector<std::unique_ptr<Chunk>> spare;
    Pipeline pipeline(netPath, jobs);
    std::uint64_t lineBefore = 0;
    PinCounters running = counters;
    std::optional<ConversionFailure> failure;
    bool atEnd = false;
    std::size_t written = 0;
    std::size_t startedWriteback = 0;
    constexpr std::size_t kWritebackStep = std::size_t{8} << 20;

    // Appends a chunk's text to the tree file.
    const auto writeOut = [&](std::string_view text) {
        tree.append(text);
        if (tree.error() != 0) {
            failure = writeFailure();
            return;
        }
        // Writeback started as the tree grows, while the other threads
        // convert, instead of all of it at the rename over an old tree (ext4
        // forces it there): the rename went from 0.24 s to 0.15 s and the
        // whole run from 0.63 s to 0.56 s on the benchmark input.
        written += text.size();
        if (written - startedWriteback >= kWritebackStep) {
            ::sync_file_range(output.fd, static_cast<off_t>(startedWriteback),
                              static_cast<off_t>(written - startedWriteback),
                              SYNC_FILE_RANGE_WRITE);
            startedWriteback = written;
        }
    };
    // Writes out the oldest chunk once it is converted; its end state becomes
    // the counters handed back.
    const auto retireOldest = [&] {
        Chunk& oldest = *inFlight.front();
        pipeline.waitUntilDone(oldest);
        if (oldest.outOfMemory) throw std::bad_alloc();
        counters = oldest.end;
        if (oldest.failure) {
            failure = oldest.failure;
        } else {
            writeOut(oldest.tree.contents());
        }
        spare.push_back(std::move(inFlight.front()));
        inFlight.pop_front();
    };

    while (!failure) {
        if (inFlight.size() == kMaxChunksInFlight || (atEnd && !inFlight.empty())) {
            retireOldest();
            continue;
        }
        if (atEnd) break;
        std::string_view lines;
        if (!net.nextLines(lines)) {
            atEnd = true;
            continue;
        }
        auto chunk = spare.empty() ? std::make_unique<Chunk>() : std::move(spare.back());
        if (!spare.empty()) spare.pop_back();
        chunk->bytes.resize(kScannerLeadIn + lines.size() + kScannerPadding);
        std::memcpy(chunk->bytes.data(), lines.data() - kScannerLeadIn,
                    kScannerLeadIn + lines.size());
        chunk->size = lines.size();
        chunk->lineBefore = lineBefore;
        chunk->start = running;
        chunk->tree.clear();
        chunk->failure.reset();
        chunk->outOfMemory = false;
        chunk->done = false;
        const PinTally tally = tallyPins(chunk->lines());
        lineBefore += tally.lines;
        running = countersAfter(running, tally);
        pipeline.submit(chunk.get());
        inFlight.push_back(std::move(chunk));
    }
    // Chunks still in flight must finish before they are freed.
    for (const auto& chunk : inFlight) pipeline.waitUntilDone(*chunk);
    if (failure) return failure;
    if (!tree.flush()) return writeFailure();
    return readerFailure(net, netPath, lineBefore);
}
