/*
 * Finds a shortest tree for a small net by looking up candidate topologies in a byte table and
 * measuring each against the net's real gaps. The constructor checks the layout and slices the
 * bytes into an index and a record area for each pin count, without copying them. A query reduces
 * its order to a canonical one, follows the index to that order's record, decodes the trees there
 * one after another and maps the best one's edges back to the caller's grid. Decoding checks
 * bounds as it goes, while cycles are looked for only in the exhaustive check.
 */
#include "routing/small_net_tables.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "routing/rank_order.h"
#include "routing/steiner_table_format.h"

// Only the addresses of these two matter: the second marks one past the last table byte, so their
// difference is the size.
extern "C" const std::uint8_t velmora_steiner_tables[];
extern "C" const std::uint8_t velmora_steiner_tables_end[];

namespace {

// Assembles the word low byte first, so the result depends on neither the host's byte order nor
// alignment: bytes 52, 18, 0, 0 give 52 + 18 * 256 = 4660. The caller must have checked that four
// bytes remain.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

[[noreturn]] void refuse(const std::string& why) {
    throw std::runtime_error("steiner tables: " + why);
}

}  // namespace

SmallNetTables::SmallNetTables(std::span<const std::uint8_t> bytes) {
    // The byte after the magic holds the largest pin count, hence the extra one.
    const std::size_t head = steiner_table::kMagic.size() + 1;
    if (bytes.size() < head || std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                head - 1) != steiner_table::kMagic) {
        refuse("not a table file");
    }
    maxPins_ = bytes[head - 1];
    if (maxPins_ < steiner_table::kFirstPins || maxPins_ > steiner_table::kMostPins) {
        refuse("pins out of range");
    }
    std::size_t at = head;
    for (unsigned n = steiner_table::kFirstPins; n <= maxPins_; ++n) {
        const std::size_t indexBytes = std::size_t{4} * factorial(n);
        // Since `at` never passes the end, this subtraction cannot wrap; passing the test also
        // keeps the one for the records below from wrapping.
        if (bytes.size() - at < 4 + indexBytes) refuse("cut short");
        const std::uint32_t recordBytes = wordAt(bytes, at);
        at += 4;
        if (bytes.size() - at - indexBytes < recordBytes) refuse("cut short");
        Block& block = blocks_[n];
        block.index = bytes.subspan(at, indexBytes);
        block.records = bytes.subspan(at + indexBytes, recordBytes);
        // Checking each offset here lets recordOf take its subspan unchecked, and means a record
        // that is found has at least its count byte.
        for (std::size_t i = 0; i < indexBytes; i += 4) {
            const std::uint32_t offset = wordAt(block.index, i);
            if (offset != steiner_table::kNoRecord && offset >= recordBytes) {
                refuse("record out of range");
            }
        }
        at += indexBytes + recordBytes;
    }
    if (at != bytes.size()) refuse("bytes after the last table");
}

std::span<const std::uint8_t> SmallNetTables::builtInBytes() {
    return {velmora_steiner_tables,
            static_cast<std::size_t>(velmora_steiner_tables_end - velmora_steiner_tables)};
}

const SmallNetTables& SmallNetTables::builtIn() {
    // Built on the first call and shared after that; if the constructor throws, the next call
    // tries again.
    static const SmallNetTables tables(builtInBytes());
    return tables;
}

// The span runs to the end of the block's records, not of this one record, whose length is not
// stored. The tree count in its first byte tells readers where to stop.
std::span<const std::uint8_t> SmallNetTables::recordOf(unsigned n, std::uint32_t rank) const {
    const Block& block = blocks_[n];
    const std::uint32_t offset = wordAt(block.index, std::size_t{4} * rank);
    if (offset == steiner_table::kNoRecord) return {};
    return block.records.subspan(offset);
}

bool SmallNetTables::readTree(std::span<const std::uint8_t> record, std::size_t& at,
                              const RankOrder& canonical, Tree& tree) {
    const unsigned n = canonical.n;
    if (at >= record.size()) return false;
    const unsigned branchPoints = record[at++];
    tree.nodes = n + branchPoints;
    // With 5 pins and 2 branch points there are 7 nodes, so 6 halves in 3 bytes; with 6 nodes, 5
    // halves also take 3.
    const std::size_t parentBytes = tree.nodes / 2;  // nodes - 1 halves, rounded up
    if (tree.nodes > tree.at.size() || record.size() - at < branchPoints + parentBytes) {
        return false;
    }
    // Pins are not stored: node c is the pin in column c, its row given by the canonical order.
    // Branch points follow from n on.
    for (unsigned c = 0; c < n; ++c) tree.at[c] = gridNode(c, canonical.rows[c]);
    for (unsigned b = 0; b < branchPoints; ++b) {
        const GridNode g = record[at++];
        if (columnOf(g) >= n || rowOf(g) >= n) return false;
        tree.at[n + b] = g;
    }
    for (unsigned v = 1; v < tree.nodes; ++v) {
        const std::uint8_t pair = record[at + (v - 1) / 2];
        // The low half comes first: node 3's parent is the low half of the second byte, node 4's
        // the high half. Node 0 is the root and has none stored.
        tree.parent[v] = (v - 1) % 2 == 0 ? pair & 15 : pair >> 4;
        if (tree.parent[v] >= tree.nodes) return false;
    }
    at += parentBytes;
    return true;
}

bool SmallNetTables::shortestTree(const RankOrder& order, std::span<const std::int64_t> columnGaps,
                                  std::span<const std::int64_t> rowGaps,
                                  std::vector<std::pair<GridNode, GridNode>>& edges) const {
    const unsigned n = order.n;
    if (n < steiner_table::kFirstPins || n > maxPins_) return false;
    const auto [rank, symmetry] = canonicalRank(order);
    const std::span<const std::uint8_t> record = recordOf(n, rank);
    if (record.empty() || record[0] == 0) return false;
    const RankOrder canonical = transformOrder(order, symmetry);
    // The columns' and rows' places as the canonical image sees them: the
    // gaps move as the columns and rows do.
    const std::span<const std::int64_t> columns = symmetry & kSwap ? rowGaps : columnGaps;
    const std::span<const std::int64_t> rows = symmetry & kSwap ? columnGaps : rowGaps;
    std::array<std::int64_t, 16> x{};
    std::array<std::int64_t, 16> y{};
    for (unsigned g = 0; g + 1 < n; ++g) {
        // Running sums turn gaps into coordinates, read backwards under a flip: for n = 4, gaps 3,
        // 1, 5 flipped give 0, 5, 6, 9.
        x[g + 1] = x[g] + columns[symmetry & kFlipColumns ? n - 2 - g : g];
        y[g + 1] = y[g] + rows[symmetry & kFlipRows ? n - 2 - g : g];
    }
    Tree tree;
    Tree best;
    std::int64_t bestLength = 0;
    // Byte 0 is the tree count. Trees vary in size, so `at` must carry over from one readTree to
    // the next.
    std::size_t at = 1;
    for (unsigned t = 0; t < record[0]; ++t) {
        if (!readTree(record, at, canonical, tree)) return false;
        std::int64_t length = 0;
        for (unsigned v = 1; v < tree.nodes; ++v) {
            const GridNode a = tree.at[v];
            const GridNode b = tree.at[tree.parent[v]];
            length +=
                std::llabs(x[columnOf(a)] - x[columnOf(b)]) + std::llabs(y[rowOf(a)] - y[rowOf(b)]);
        }
        // With n fixed, fewer nodes means fewer branch points; the strict comparisons keep the
        // earlier tree on a full tie.
        if (t == 0 || length < bestLength || (length == bestLength && tree.nodes < best.nodes)) {
            best = tree;
            bestLength = length;
        }
    }
    // Cleared only once nothing can fail, so a false return leaves the caller's edges as they
    // were.
    edges.clear();
    for (unsigned v = 1; v < best.nodes; ++v) {
        edges.emplace_back(untransformNode(best.at[v], n, symmetry),
                           untransformNode(best.at[best.parent[v]], n, symmetry));
    }
    return true;
}

void SmallNetTables::checkEveryOrder() const {
    for (unsigned n = steiner_table::kFirstPins; n <= maxPins_; ++n) {
        for (std::uint32_t rank = 0; rank < factorial(n); ++rank) {
            const RankOrder order = orderOfRank(n, rank);
            const auto canonical = canonicalRank(order);
            const std::span<const std::uint8_t> record = recordOf(n, canonical.first);
            if (record.empty() || record[0] == 0) {
                refuse("order " + std::to_string(rank) + " of " + std::to_string(n) +
                       " pins has no trees");
            }
            // Orders sharing a canonical one share its record, so the trees are walked only when
            // the order's own rank is the canonical rank.
            if (canonical.first != rank) continue;
            const RankOrder image = transformOrder(order, canonical.second);
            std::size_t at = 1;
            Tree tree;
            for (unsigned t = 0; t < record[0]; ++t) {
                if (!readTree(record, at, image, tree)) refuse("a tree not well formed");
                // Every node reaches the root, pin 0, in fewer steps than nodes.
                for (unsigned v = 1; v < tree.nodes; ++v) {
                    unsigned u = v;
                    for (unsigned steps = 0; u != 0; ++steps, u = tree.parent[u]) {
                        // A path without repeats takes at most nodes - 1 steps, so still being off
                        // the root after `nodes` steps proves a cycle.
                        if (steps == tree.nodes) refuse("a tree with a cycle");
                    }
                }
            }
        }
    }
}
