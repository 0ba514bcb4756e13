#ifndef VELMORA_ROUTING_SMALL_NET_TABLES_H_
#define VELMORA_ROUTING_SMALL_NET_TABLES_H_

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "routing/optimal_topologies.h"
#include "routing/rank_order.h"

/// The optimal topologies of small nets, in the format of
/// steiner_table_format.h, read where they lie (the built-in ones are part
/// of the program's image, and only the records that nets use are touched).
/// For a net's order on its rank grid and the gaps between its columns and
/// rows, a shortest tree comes from a handful of sums.
class SmallNetTables {
  public:
    /// Checks the blocks' sizes and offsets; throws std::runtime_error if the
    /// bytes are not tables. They must outlive this object.
    explicit SmallNetTables(std::span<const std::uint8_t> bytes);

    /// The tables built into the program, checked once.
    static const SmallNetTables& builtIn();
    static std::span<const std::uint8_t> builtInBytes();

    /// The largest number of pins the tables hold.
    unsigned maxPins() const { return maxPins_; }

    /// The edges, between nodes of the order's own rank grid, of a tree of
    /// least length for these gaps (n - 1 between columns, n - 1 between
    /// rows), for kFirstPins .. maxPins() pins. Of trees as short, the one with
    /// fewest branch points, then the first in the record. False where the tables do not hold the
    /// order.
    bool shortestTree(const RankOrder& order, std::span<const std::int64_t> columnGaps,
                      std::span<const std::int64_t> rowGaps,
                      std::vector<std::pair<GridNode, GridNode>>& edges) const;

    /// Every order of every size reaches a record whose trees are whole
    /// trees joining all the pins; throws std::runtime_error if not. Reads
    /// all of the tables (for tests).
    void checkEveryOrder() const;

  private:
    struct Block {
        std::span<const std::uint8_t> index;  // four bytes a rank
        std::span<const std::uint8_t> records;
    };
    struct Tree {
        unsigned nodes = 0;
        std::array<GridNode, 16> at{};
        std::array<std::uint8_t, 16> parent{};
    };
    // The record of a canonical order, or an empty span.
    std::span<const std::uint8_t> recordOf(unsigned n, std::uint32_t rank) const;
    // Reads the tree at `record[at]` on the canonical order's grid, moving
    // `at` past it; false if it is not well formed.
    static bool readTree(std::span<const std::uint8_t> record, std::size_t& at,
                         const RankOrder& canonical, Tree& tree);

    unsigned maxPins_ = 0;
    std::array<Block, 10> blocks_{};
};

#endif  // VELMORA_ROUTING_SMALL_NET_TABLES_H_
