#include "tree/topology_conversion.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "net/finding.h"
#include "net/first_word.h"
#include "net/line_reader.h"
#include "net/net_grammar.h"
#include "net/net_lines.h"
#include "net/plain_decimal.h"
#include "support/ordered_pipeline.h"
#include "support/writeback.h"
#include "tree/line_chunk.h"
#include "tree/parallel_conversion.h"
#include "tree/tree_file.h"

namespace {

// Batches hold whole nets and are handed on once they hold this many pins, so
// that handing them between threads costs little and the few in flight stay
// small; a large net ends the batch it joined, and a batch that is one net of
// more than this many pins keeps its tree, not its text, until it is written.
constexpr std::size_t kBatchPins = std::size_t{1} << 14;

// With many threads batches get smaller, so that the pins in flight (two
// batches a thread) stay those of two threads: memory does not grow with
// --jobs, and every thread still finds work.
std::size_t batchPinsFor(unsigned jobs) {
    constexpr std::size_t kLeastBatchPins = 512;
    return std::max(kLeastBatchPins, kBatchPins * 2 / std::max(jobs, 2u));
}

struct NetInBatch {
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    std::size_t pinBegin = 0;
    std::size_t pinEnd = 0;
    std::uint32_t source = 0;  // among the net's pins
    std::int32_t firstNumber = 0;
};

struct Batch {
    std::string names;
    std::vector<NetInBatch> nets;
    std::vector<Point> points;
    // Filled by a worker: the tree text, or for a net too large to format
    // into memory (it goes straight to the file), its tree.
    std::string text;
    RoutingTree largeTree;

    std::size_t pins() const { return points.size(); }
};

// Appends tree-file text to a std::string or an OutputBuffer; a pin line is
// written where it goes.
void put(std::string& out, std::string_view text) {
    out.append(text);
}
void put(OutputBuffer& out, std::string_view text) {
    out.append(text);
}
constexpr std::size_t kPinLineRoom = tree_file::kMaxPinLine + kDecimalRoom;
void putPinLine(std::string& out, std::int32_t number, std::string_view type, Point at,
                std::int32_t parent) {
    char line[kPinLineRoom];
    out.append(line, tree_file::writePinLine(line, number, type, at.x, at.y, parent));
}
void putPinLine(OutputBuffer& out, std::int32_t number, std::string_view type, Point at,
                std::int32_t parent) {
    out.commit(
        tree_file::writePinLine(out.reserve(kPinLineRoom), number, type, at.x, at.y, parent));
}

template <class Out>
void writeNet(Out& out, const Batch& batch, const NetInBatch& net, const RoutingTree& tree) {
    const auto n = static_cast<std::int64_t>(net.pinEnd - net.pinBegin);
    // The number of node v: a pin's own, a branch point's -(first + j), and 0
    // above the root.
    const auto numberOf = [&](std::int64_t v) -> std::int64_t {
        if (v < 0) return 0;
        return v < n ? net.firstNumber + v : -(net.firstNumber + (v - n));
    };
    const auto emit = [&](std::int64_t number, std::string_view type, Point at,
                          std::int64_t parent) {
        putPinLine(out, static_cast<std::int32_t>(number), type, at,
                   static_cast<std::int32_t>(parent));
    };
    put(out, tree_file::kTree);
    put(out, std::string_view(batch.names).substr(net.nameBegin, net.nameEnd - net.nameBegin));
    put(out, "\n");
    for (std::int64_t i = 0; i < n; ++i) {
        const std::size_t at = net.pinBegin + static_cast<std::size_t>(i);
        emit(numberOf(i), i == net.source ? tree_file::kSource : tree_file::kSink, batch.points[at],
             numberOf(tree.parent[static_cast<std::size_t>(i)]));
    }
    for (std::size_t b = 0; b < tree.branchPoints.size(); ++b) {
        const std::int64_t v = n + static_cast<std::int64_t>(b);
        emit(numberOf(v), tree_file::kSteiner, tree.branchPoints[b],
             numberOf(tree.parent[static_cast<std::size_t>(v)]));
    }
    put(out, tree_file::kEndTree);
    put(out, "\n\n");
}

RoutingTree treeOf(const Topology& topology, const Batch& batch, const NetInBatch& net) {
    return buildRoutingTree(topology,
                            Points(batch.points).subspan(net.pinBegin, net.pinEnd - net.pinBegin),
                            net.source);
}

// Builds a batch's trees, and its text unless it is one net too large for that.
void buildBatch(const Topology& topology, Batch& batch) {
    if (batch.nets.size() == 1 && batch.pins() > kBatchPins) {
        batch.largeTree = treeOf(topology, batch, batch.nets.front());
        return;
    }
    for (const NetInBatch& net : batch.nets)
        writeNet(batch.text, batch, net, treeOf(topology, batch, net));
}

// Worker threads that build batches; the reading thread submits them and
// writes them out in order.
// Reads the net file's records into whole nets, refusing what is not well
// formed, and hands full batches on.
class NetCollector {
  public:
    NetCollector(const std::string& netPath, std::string_view circuitName, const Topology& topology,
                 unsigned jobs, OutputBuffer& tree, PinCounters& counters, std::size_t maxNetPins)
        : netPath_(netPath),
          circuitName_(circuitName),
          topology_(topology),
          buildsInline_(jobs <= 1),
          tree_(tree),
          counters_(counters),
          maxNetPins_(maxNetPins),
          batchPins_(batchPinsFor(jobs)),
          maxInFlightPins_(std::size_t{2} * jobs * batchPins_),
          // With several jobs the reading thread only reads and the builders
          // take every core; with one, batches are built as they are handed on.
          builders_(
              jobs > 1 ? jobs : 0, [&topology](Batch& batch) { buildBatch(topology, batch); },
              false) {
        current_ = std::make_unique<Batch>();
    }

    bool stopped() const { return tree_.error() != 0; }

    std::optional<Failure> line(RecordScanner& scan, std::uint64_t number) {
        line_ = number;
        const auto word = scan.word();
        if (word.empty()) return std::nullopt;
        // Pins first, without a call: they are nearly every line.
        if (const unsigned pinKind = pinKeywordOf(word); pinKind != 0) {
            pin(pinKind == 2, scan);
            return fault();
        }
        const FirstWord first = classifyFirstWord(word);
        switch (first.kind) {
            case FirstWord::Kind::keyword:
                return record(first.keyword, scan);
            case FirstWord::Kind::otherCase:
                grammar_.add({line_, Fault::keywordInOtherCase, detailOf(first.keyword), 0});
                break;
            case FirstWord::Kind::gluedByTab:
                grammar_.add({line_, Fault::keywordGluedByTab, detailOf(first.keyword), 0});
                break;
            case FirstWord::Kind::other:
                break;
        }
        return fault();
    }

    /// Ends the file: an open net is a fault; the rest is written out.
    std::optional<Failure> finish() {
        grammar_.finish();
        if (auto failure = fault()) return failure;
        submitCurrent();
        while (builders_.inFlight() > 0) retireOldest();
        return std::nullopt;
    }

  private:
    // The grammar's first fault stops the run: the one --check lists first.
    struct FirstFault {
        std::optional<Finding> finding;
        void add(const Finding& f) {
            if (!finding && stops(f)) finding = f;
        }
        template <class Emit>
        void release(Emit&& emit) {
            if (finding) emit(*finding);
            finding.reset();
        }
        // A coordinate that is not wholly a number is read as the conversion reads it.
        static bool stops(const Finding& f) { return f.fault != Fault::coordinateNotANumber; }
    };
    struct Stop {
        std::optional<Finding>* first;
        void operator()(const Finding& f) const {
            if (!*first && FirstFault::stops(f)) *first = f;
        }
    };

    std::optional<Failure> fault() const {
        if (limit_) return limit_;
        if (!stop_) return std::nullopt;
        return Failure{netPath_, stop_->line,
                       faultOf(*stop_) + " (velmora --check " + std::string(circuitName_) +
                           " lists them all)"};
    }

    std::optional<Failure> record(Keyword keyword, RecordScanner& scan) {
        switch (keyword) {
            case Keyword::net: {
                const auto name = scan.word();
                grammar_.net(line_, !name.empty());
                if (auto failure = fault()) return failure;
                inNet_ = true;
                hasSource_ = false;
                net_ = NetInBatch{};
                net_.nameBegin = current_->names.size();
                current_->names.append(name);
                net_.nameEnd = current_->names.size();
                net_.pinBegin = current_->pins();
                net_.firstNumber = counters_.pinCount;
                return std::nullopt;
            }
            case Keyword::endnet:
                grammar_.endnet(line_);
                if (auto failure = fault()) return failure;
                if (inNet_) {
                    inNet_ = false;
                    endNet();
                }
                return std::nullopt;
            case Keyword::source:
            case Keyword::sink:
                pin(keyword == Keyword::source, scan);
                return fault();
            case Keyword::none:
                break;
        }
        return std::nullopt;
    }

    // A pin's faults go to the grammar; a net with any is never built, as the
    // run stops at its end.
    void pin(bool isSource, RecordScanner& scan) {
        const Keyword keyword = isSource ? Keyword::source : Keyword::sink;
        grammar_.pin(line_, isSource);
        scan.word();  // the pin's own name is not part of the tree
        const auto xWord = scan.word();
        const auto yWord = scan.word();
        if (yWord.empty()) grammar_.add({line_, Fault::pinWithTooFewWords, detailOf(keyword), 0});
        const std::int64_t x = coordinateOf(xWord);
        const std::int64_t y = coordinateOf(yWord);
        if (x == kOutOfRange) grammar_.add({line_, Fault::coordinateOutOfRange, 'x', 0});
        if (y == kOutOfRange) grammar_.add({line_, Fault::coordinateOutOfRange, 'y', 0});
        if (!inNet_ || pending_.finding || stop_) return;
        const std::size_t pinsInNet = current_->pins() - net_.pinBegin;
        if (pinsInNet == maxNetPins_) {
            limit_ = Failure{
                netPath_, line_,
                "net too large for --topology (over " + std::to_string(maxNetPins_) + " pins)"};
            return;
        }
        if (counters_.pinCount == std::numeric_limits<std::int32_t>::max()) {
            limit_ = pinNumbersExhausted(netPath_, line_);
            return;
        }
        if (isSource && !hasSource_) {
            hasSource_ = true;
            net_.source = static_cast<std::uint32_t>(pinsInNet);
            counters_.sourcePin = counters_.pinCount;
        }
        ++counters_.pinCount;
        current_->points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }

    void endNet() {
        net_.pinEnd = current_->pins();
        current_->nets.push_back(net_);
        if (current_->pins() >= batchPins_) submitCurrent();
    }

    void submitCurrent() {
        if (current_->nets.empty()) return;
        if (buildsInline_) {
            // One thread: each tree goes straight out, and the batch is
            // emptied for the next nets, keeping what it allocated.
            for (const NetInBatch& net : current_->nets) {
                writeNet(tree_, *current_, net, treeOf(topology_, *current_, net));
            }
            current_->names.clear();
            current_->nets.clear();
            current_->points.clear();
            return;
        }
        // The oldest batches are written first until this one fits beside
        // those still in flight, so that the pins held stay few.
        while (builders_.inFlight() > 0 && inFlightPins_ + current_->pins() > maxInFlightPins_) {
            retireOldest();
        }
        inFlightPins_ += current_->pins();
        builders_.submit(std::move(current_));
        current_ = std::make_unique<Batch>();
    }

    void retireOldest() {
        const std::unique_ptr<Batch> batch = builders_.retireOldest();  // throws what it threw
        if (batch->nets.size() == 1 && batch->text.empty()) {
            writeNet(tree_, *batch, batch->nets.front(), batch->largeTree);
        } else {
            tree_.append(batch->text);
        }
        inFlightPins_ -= batch->pins();
    }

    const std::string& netPath_;
    std::string_view circuitName_;
    const Topology& topology_;
    bool buildsInline_;
    OutputBuffer& tree_;
    PinCounters& counters_;
    std::size_t maxNetPins_;
    std::size_t batchPins_;
    std::size_t maxInFlightPins_;
    std::unique_ptr<Batch> current_;
    OrderedPipeline<Batch> builders_;
    std::size_t inFlightPins_ = 0;
    std::uint64_t line_ = 0;
    bool inNet_ = false;
    bool hasSource_ = false;
    NetInBatch net_;
    FirstFault pending_;
    std::optional<Finding> stop_;
    NetGrammar<FirstFault, Stop> grammar_{pending_, Stop{&stop_}};
    std::optional<Failure> limit_;  // a net too large, pins out of numbers
};

// The start of the last line of `lines` whose record is NET, or npos. The
// grammar starts afresh at a NET line whatever came before (an open net is
// closed there, as at the end of the file), so the text before one converts
// on its own. The word must be exactly the keyword, as the scanner splits it.
std::size_t lastNetLine(std::string_view lines) {
    std::size_t end = lines.size();  // the end of the line looked at
    while (end > 0) {
        const std::size_t feed = end >= 2 ? lines.rfind('\n', end - 2) : std::string_view::npos;
        const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
        if (netKeywordAt(lines.data() + start)) return start;
        end = start;
    }
    return std::string_view::npos;
}

// The first NET line of `lines`, or npos.
std::size_t firstNetLine(std::string_view lines) {
    for (std::size_t start = 0; start < lines.size();) {
        if (netKeywordAt(lines.data() + start)) return start;
        const std::size_t feed = lines.find('\n', start);
        start = feed == std::string_view::npos ? lines.size() : feed + 1;
    }
    return std::string_view::npos;
}

struct ChunkJob {
    const std::string& netPath;
    std::string_view circuitName;
    const Topology& topology;
    std::size_t maxNetPins;

    void operator()(LineChunk& chunk) const {
        chunk.end = chunk.start;
        NetCollector collector(netPath, circuitName, topology, 1, chunk.tree, chunk.end,
                               maxNetPins);
        std::uint64_t number = chunk.lineBefore;
        chunk.failure = scanLineRun(chunk.lines(), number, collector);
        if (!chunk.failure) chunk.failure = collector.finish();
    }
};

// Text held back until the NET line that ends it: the lines of a net that
// runs past the block it started in, with room for the scanner around them.
class Carry {
  public:
    Carry() { bytes_.push_back('\n'); }
    std::size_t size() const { return bytes_.size() - kScannerLeadIn; }
    void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void clear() { bytes_.resize(kScannerLeadIn); }
    // Empties it and gives back what a large net made it hold.
    void release() { std::vector<char>(kScannerLeadIn, '\n').swap(bytes_); }
    std::string_view text() const { return {bytes_.data() + kScannerLeadIn, size()}; }
    // The text with the scanner's padding after it, until the next change.
    std::string_view padded() {
        const std::size_t size = this->size();
        bytes_.resize(kScannerLeadIn + size + kScannerPadding, '\0');
        bytes_.resize(kScannerLeadIn + size);
        return {bytes_.data() + kScannerLeadIn, size};
    }

  private:
    std::vector<char> bytes_;
};

// A net whose text outgrows this is read as the one-thread conversion reads
// nets, into compact points, instead of being held as text.
constexpr std::size_t kMostCarriedBytes = std::size_t{4} << 20;

// Reads the net file in blocks on the calling thread and converts chunks of
// whole nets on `jobs` threads (the caller's among them), writing their text
// in file order; pin numbers come from a count of each chunk's pins, as in
// the star's parallel conversion.
std::optional<Failure> convertChunksInParallel(int netFd, const std::string& netPath,
                                               std::string_view circuitName,
                                               const TreeOutput& output, PinCounters& counters,
                                               const Topology& topology, unsigned jobs,
                                               std::size_t maxNetPins, std::size_t blockBytes,
                                               NetFileContent* content) {
    // Chunks' text goes out directly; only the header waits in the buffer.
    OutputBuffer tree(output.fd, OutputBuffer::kMaxReserve);
    const auto writeFailure = [&](const OutputBuffer& buffer) {
        return Failure{output.path, 0, std::strerror(buffer.error())};
    };
    writeTreeHeader(circuitName, tree);
    Writeback writeback(output.fd);
    // Two chunks a thread in flight, smaller as threads grow, so that the
    // text held stays about that of four default chunks.
    const std::size_t inFlight = std::size_t{jobs} + 2;
    const std::size_t chunkBytes =
        blockBytes != 0
            ? blockBytes
            : std::max<std::size_t>(std::size_t{64} << 10, kDefaultChunkBytes * 4 / inFlight);
    LineReader net(netFd, chunkBytes);
    net.watchContent(content);
    net.expectGzip(InputStream::namedGzip(netPath));
    OrderedPipeline<LineChunk> pipeline(jobs - 1,
                                        ChunkJob{netPath, circuitName, topology, maxNetPins}, true);
    std::vector<std::unique_ptr<LineChunk>> spare;
    std::optional<Failure> failure;
    std::uint64_t lineBefore = 0;
    PinCounters running = counters;
    Carry carry;

    const auto retireOldest = [&] {
        std::unique_ptr<LineChunk> oldest = pipeline.retireOldest();  // throws what it threw
        counters = oldest->end;
        if (oldest->failure) {
            failure = oldest->failure;
        } else {
            tree.append(oldest->tree.contents());
            if (tree.error() != 0) failure = writeFailure(tree);
            writeback.wrote(oldest->tree.contents().size());
        }
        spare.push_back(std::move(oldest));
    };
    // Submits the carried text and then `lines` as one chunk.
    const auto submit = [&](std::string_view lines) {
        const std::string_view held = carry.text();
        if (held.empty() && lines.empty()) return;
        while (pipeline.inFlight() >= inFlight && !failure) retireOldest();
        auto chunk = spare.empty() ? std::make_unique<LineChunk>() : std::move(spare.back());
        if (!spare.empty()) spare.pop_back();
        chunk->take(held, lines, lineBefore, running);
        pipeline.submit(std::move(chunk));
        carry.clear();
    };
    // A net too large to hold as text: everything before it is written out,
    // then it is read line by line up to the next NET line (or the end),
    // which the chunks take up again.
    const auto readLargeNet = [&]() -> bool {
        while (pipeline.inFlight() > 0 && !failure) retireOldest();
        if (failure) return false;
        if (!tree.flush()) {
            failure = writeFailure(tree);
            return false;
        }
        // Its pin lines are written one by one: through a buffer of its own.
        OutputBuffer largeTree(output.fd);
        NetCollector collector(netPath, circuitName, topology, jobs, largeTree, counters,
                               maxNetPins);
        failure = scanLineRun(carry.padded(), lineBefore, collector);
        carry.release();
        std::string_view lines;
        bool atEnd = false;
        while (!failure && !collector.stopped()) {
            if (!net.nextLines(lines)) {
                atEnd = true;
                break;
            }
            const std::size_t cut = firstNetLine(lines);
            failure = scanLineRun(lines.substr(0, cut), lineBefore, collector);
            if (cut != std::string_view::npos) {
                if (!failure) carry.append(lines.substr(cut));
                break;
            }
        }
        if (!failure && !collector.stopped()) failure = collector.finish();
        if (largeTree.error() != 0 || (!failure && !largeTree.flush())) {
            failure = writeFailure(largeTree);
        }
        running = counters;
        return !atEnd;
    };

    std::string_view lines;
    while (!failure) {
        if (!net.nextLines(lines)) {
            submit({});
            break;
        }
        const std::size_t cut = lastNetLine(lines);
        if (cut == std::string_view::npos) {
            carry.append(lines);
            if (carry.size() > kMostCarriedBytes && !readLargeNet()) break;
            continue;
        }
        submit(lines.substr(0, cut));
        carry.append(lines.substr(cut));
    }
    while (pipeline.inFlight() > 0 && !failure) retireOldest();
    if (failure) return failure;
    if (!tree.flush()) return writeFailure(tree);
    return readerFailure(net, netPath, lineBefore);
}

}  // namespace

std::optional<Failure> convertWithTopology(int netFd, const std::string& netPath,
                                           std::string_view circuitName, const TreeOutput& output,
                                           PinCounters& counters, const Topology& topology,
                                           unsigned jobs, std::size_t maxNetPins,
                                           std::size_t blockBytes, NetFileContent* content) {
    if (jobs > 1) {
        return convertChunksInParallel(netFd, netPath, circuitName, output, counters, topology,
                                       jobs, maxNetPins, blockBytes, content);
    }
    OutputBuffer tree(output.fd);
    writeTreeHeader(circuitName, tree);
    std::optional<Failure> failure;
    {
        LineReader net(netFd, blockBytes != 0 ? blockBytes : LineReader::kDefaultBlockSize);
        net.watchContent(content);
        net.expectGzip(InputStream::namedGzip(netPath));
        NetCollector collector(netPath, circuitName, topology, jobs, tree, counters, maxNetPins);
        failure = scanNetLines(net, netPath, collector);
        if (!failure && tree.error() == 0) failure = collector.finish();
    }
    if (tree.error() != 0 || (!failure && !tree.flush())) {
        return Failure{output.path, 0, std::strerror(tree.error())};
    }
    return failure;
}
