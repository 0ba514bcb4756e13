#include "tree/parallel_conversion.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "net/line_reader.h"
#include "net/net_lines.h"
#include "net/record_scanner.h"
#include "support/ordered_pipeline.h"
#include "support/output_buffer.h"
#include "support/writeback.h"
#include "tree/line_chunk.h"

namespace {

// At most this many chunks of input and output are held: with the default
// chunk size, about 10 MiB even when every line grows eightfold ("Sink" alone
// becomes a whole Pin line), under 3 MiB for usual net files.
constexpr std::size_t kMaxChunksInFlight = 4;

// Converts one chunk, from the counters the tally gave it.
void convertChunk(const std::string& netPath, LineChunk& chunk) {
    chunk.end = chunk.start;
    chunk.failure =
        convertNetLines(chunk.lines(), chunk.lineBefore, netPath, chunk.tree, chunk.end);
}

}  // namespace

std::optional<Failure> convertInParallel(int netFd, const std::string& netPath,
                                         std::string_view circuitName, const TreeOutput& output,
                                         PinCounters& counters, unsigned jobs,
                                         std::size_t chunkBytes, NetFileContent* content) {
    // Chunks' text goes out directly; only the header waits in the buffer.
    OutputBuffer tree(output.fd, OutputBuffer::kMaxReserve);
    const auto writeFailure = [&] { return Failure{output.path, 0, std::strerror(tree.error())}; };
    writeTreeHeader(circuitName, tree);

    LineReader net(netFd, chunkBytes);
    net.watchContent(content);
    net.expectGzip(InputStream::namedGzip(netPath));
    std::vector<std::unique_ptr<LineChunk>> spare;
    // The reading thread converts too while it waits: it is one of the jobs.
    OrderedPipeline<LineChunk> pipeline(
        jobs - 1, [&netPath](LineChunk& chunk) { convertChunk(netPath, chunk); }, true);
    std::uint64_t lineBefore = 0;
    PinCounters running = counters;
    std::optional<Failure> failure;
    bool atEnd = false;
    Writeback writeback(output.fd);

    // Appends a chunk's text to the tree file.
    const auto writeOut = [&](std::string_view text) {
        tree.append(text);
        if (tree.error() != 0) {
            failure = writeFailure();
            return;
        }
        writeback.wrote(text.size());
    };
    // Writes out the oldest chunk once it is converted; its end state becomes
    // the counters handed back.
    const auto retireOldest = [&] {
        std::unique_ptr<LineChunk> oldest = pipeline.retireOldest();  // throws what it threw
        counters = oldest->end;
        if (oldest->failure) {
            failure = oldest->failure;
        } else {
            writeOut(oldest->tree.contents());
        }
        spare.push_back(std::move(oldest));
    };

    while (!failure) {
        if (pipeline.inFlight() == kMaxChunksInFlight || (atEnd && pipeline.inFlight() > 0)) {
            retireOldest();
            continue;
        }
        if (atEnd) break;
        std::string_view lines;
        if (!net.nextLines(lines)) {
            atEnd = true;
            continue;
        }
        auto chunk = spare.empty() ? std::make_unique<LineChunk>() : std::move(spare.back());
        if (!spare.empty()) spare.pop_back();
        chunk->take(lines, {}, lineBefore, running);
        pipeline.submit(std::move(chunk));
    }
    if (failure) return failure;
    if (!tree.flush()) return writeFailure();
    return readerFailure(net, netPath, lineBefore);
}
