/*
 * Builds the lookup tables as bytes, one block for each pin count, by solving each canonical order
 * of rows and packing its trees. Batches of ranks are solved through the pipeline, each rank
 * filling only its own record; once all batches are retired, serial code lays out the block's
 * size, offsets and records in rank order. That split keeps thread timing out of the bytes. A tree
 * that fails the packing checks throws instead of being written.
 */
#include "routing/steiner_table_writer.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <stdexcept>

#include "routing/optimal_topologies.h"
#include "routing/rank_order.h"
#include "routing/steiner_table_format.h"
#include "support/ordered_pipeline.h"

namespace {

void appendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (unsigned byte = 0; byte < 4; ++byte)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
}

// A tree as the format holds it: its branch points, then each node's parent
// with the tree rooted at pin 0.
void appendTree(std::vector<std::uint8_t>& out, const RankOrder& order, const GridTree& tree) {
    const unsigned n = order.n;
    std::vector<GridNode> nodes;
    // The pins go in first, so that pin c is node c; any other grid node an edge names is a branch
    // point, numbered from n up when first met.
    for (unsigned c = 0; c < n; ++c) nodes.push_back(gridNode(c, order.rows[c]));
    const auto indexOf = [&](GridNode g) {
        const auto it = std::find(nodes.begin(), nodes.end(), g);
        if (it != nodes.end()) return static_cast<unsigned>(it - nodes.begin());
        nodes.push_back(g);
        return static_cast<unsigned>(nodes.size() - 1);
    };
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (const auto& [a, b] : tree.edges) edges.emplace_back(indexOf(a), indexOf(b));
    // A parent must fit in half a byte, hence 16 nodes at most. One edge fewer than nodes,
    // together with the check below that each node was reached, makes it a tree.
    if (nodes.size() > 16 || edges.size() + 1 != nodes.size()) {
        throw std::logic_error("steiner tables: not a tree of at most 16 nodes");
    }
    // -2 marks a node not reached yet; the root's -1 keeps the walk from entering it again.
    std::vector<int> parent(nodes.size(), -2);
    parent[0] = -1;
    std::vector<unsigned> stack{0};
    while (!stack.empty()) {
        const unsigned v = stack.back();
        stack.pop_back();
        for (const auto& [a, b] : edges) {
            // The edge's other end, or v itself where the edge does not touch v.
            const unsigned w = a == v ? b : b == v ? a : v;
            if (w != v && parent[w] == -2) {
                parent[w] = static_cast<int>(v);
                stack.push_back(w);
            }
        }
    }
    out.push_back(static_cast<std::uint8_t>(nodes.size() - n));
    out.insert(out.end(), nodes.begin() + n, nodes.end());
    for (std::size_t v = 1; v < nodes.size(); v += 2) {
        if (parent[v] < 0 || (v + 1 < nodes.size() && parent[v + 1] < 0)) {
            throw std::logic_error("steiner tables: tree not connected");
        }
        // If pins 1 to 3 hang from branch point 4 and that from pin 0, the parents 4, 4, 4, 0
        // become 0x44, 0x04. An odd count leaves the last high half zero.
        const unsigned high = v + 1 < nodes.size() ? static_cast<unsigned>(parent[v + 1]) : 0;
        out.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(parent[v]) | high << 4));
    }
}

}  // namespace

std::vector<std::uint8_t> steinerTableBytes(unsigned maxPins, unsigned threads,
                                            const std::function<void(unsigned)>& progress) {
    if (maxPins < steiner_table::kFirstPins || maxPins > steiner_table::kMostPins) {
        throw std::invalid_argument("steiner tables: pins out of range");
    }
    // At least one, so that threads - 1 below cannot wrap round.
    threads = std::max(threads, 1u);
    std::vector<std::uint8_t> out(steiner_table::kMagic.begin(), steiner_table::kMagic.end());
    out.push_back(static_cast<std::uint8_t>(maxPins));
    for (unsigned n = steiner_table::kFirstPins; n <= maxPins; ++n) {
        std::uint32_t ranks = 1;
        for (unsigned i = 2; i <= n; ++i) ranks *= i;
        // Each canonical order's record, worked out in batches of ranks by the
        // ordered pipeline, which hands back what a batch threw.
        std::vector<std::vector<std::uint8_t>> records(ranks);
        struct Batch {
            std::uint32_t begin, end;
        };
        OrderedPipeline<Batch> pipeline(
            threads - 1,
            [&](Batch& batch) {
                for (std::uint32_t rank = batch.begin; rank < batch.end; ++rank) {
                    const RankOrder order = orderOfRank(n, rank);
                    // Its record stays empty, which the offsets below turn into kNoRecord; a
                    // canonical record has at least its count byte.
                    if (canonicalRank(order).first != rank) continue;
                    const std::vector<GridTree> trees =
                        optimalTopologies(std::span(order.rows).first(n));
                    std::vector<std::uint8_t>& record = records[rank];
                    record.push_back(static_cast<std::uint8_t>(trees.size()));
                    for (const GridTree& tree : trees) appendTree(record, order, tree);
                }
            },
            true);
        constexpr std::uint32_t kBatchRanks = 64;
        for (std::uint32_t begin = 0; begin < ranks; begin += kBatchRanks) {
            pipeline.submit(
                std::make_unique<Batch>(Batch{begin, std::min(ranks, begin + kBatchRanks)}));
            // Bounds the batches waiting at once; the loop after this one drains the rest, as the
            // records may be read only when every batch is done.
            if (pipeline.inFlight() > std::size_t{threads} + 2) pipeline.retireOldest();
        }
        while (pipeline.inFlight() > 0) pipeline.retireOldest();
        std::uint32_t size = 0;
        for (const auto& record : records) size += static_cast<std::uint32_t>(record.size());
        appendWord(out, size);
        std::uint32_t offset = 0;
        // Records of 10, 0 and 7 bytes get the offsets 0, kNoRecord and 10, in a block of size 17.
        for (const auto& record : records) {
            appendWord(out, record.empty() ? steiner_table::kNoRecord : offset);
            offset += static_cast<std::uint32_t>(record.size());
        }
        for (const auto& record : records) out.insert(out.end(), record.begin(), record.end());
        if (progress) progress(n);
    }
    return out;
}
