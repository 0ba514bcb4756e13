#ifndef VELMORA_ROUTING_OPTIMAL_TOPOLOGIES_H_
#define VELMORA_ROUTING_OPTIMAL_TOPOLOGIES_H_

#include <cstdint>
#include <span>
#include <vector>

/// A point of the rank grid of n pins: column `c` (rank by x) and row `r`
/// (rank by y), both below 16, in one byte as c | r << 4.
using GridNode = std::uint8_t;

inline constexpr GridNode gridNode(unsigned column, unsigned row) {
    return static_cast<GridNode>(column | row << 4);
}
inline constexpr unsigned columnOf(GridNode node) {
    return node & 15u;
}
inline constexpr unsigned rowOf(GridNode node) {
    return node >> 4;
}

/// A tree on the rank grid: straight or bent edges between its pins and
/// branch points. Its length for given gaps between neighbouring columns
/// and rows is the sum, over gaps, of how many edges span the gap times it.
struct GridTree {
    std::vector<std::pair<GridNode, GridNode>> edges;
};

/// Every tree that can be a shortest rectilinear Steiner tree of n pins whose
/// ranks are pin i in column i and row `rows[i]`, for some non-negative gaps
/// between the columns and rows: for each gap vector, one of them is as short
/// as any tree. No two have the same length vector, and none has a vector
/// that another's is at most in every gap. Found by the subset programme of
/// Dreyfus and Wagner with lengths as vectors over the gaps and, for every
/// subset and point, the vectors that no other is at most in every gap.
/// For 2 to 9 pins.
std::vector<GridTree> optimalTopologies(std::span<const std::uint8_t> rows);

/// How many edges of `tree` span each gap: the n - 1 column gaps, then the
/// n - 1 row gaps.
std::vector<std::uint8_t> gapCounts(const GridTree& tree, unsigned n);

#endif  // VELMORA_ROUTING_OPTIMAL_TOPOLOGIES_H_
