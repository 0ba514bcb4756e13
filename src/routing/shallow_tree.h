#ifndef VELMORA_ROUTING_SHALLOW_TREE_H_
#define VELMORA_ROUTING_SHALLOW_TREE_H_

#include <cstdint>

#include "routing/rectilinear.h"

/// EPS of a shallow tree as an exact fraction numerator/denominator (>= 0).
struct Epsilon {
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 1;
};

/// Nets up to this many pins also get a rectilinear shortest-path Steiner
/// arborescence as a candidate (cubic at worst); larger ones the repaired
/// Steiner tree alone.
inline constexpr std::size_t kArborescenceCandidateLimit = 64;

/// A rectilinear Steiner tree over `pins`, rooted at `source`, in which every
/// pin's path from the source along the tree is at most (1 + EPS) times its
/// distance from the source, compared exactly, and as short as the method
/// below makes it. Every branch point joins at least three edges and none
/// sits on a pin.
///
/// The Steiner tree of steinerTree, when it meets the bound. Otherwise it is
/// repaired, top down: each pin beyond its bound is cut off with everything
/// below it and hung again where it costs least wire while keeping its bound:
/// from a node, or from a new branch point on an edge (an edge is any
/// monotone path between its ends, so any point of its box is on one). The
/// source always qualifies, so every pin ends within its bound; branch points
/// left with fewer than three edges are dissolved, which only shortens paths.
/// Up to kArborescenceCandidateLimit pins, a shortest-path arborescence (every
/// pin at its distance: the heuristic that merges, quadrant by quadrant, the
/// two subtrees whose meeting point lies farthest from the source) competes,
/// and the lighter tree wins.
RoutingTree shallowTree(Points pins, std::uint32_t source, Epsilon epsilon);

/// Whether every pin of `tree` lies within (1 + EPS) times its distance from
/// the source, along the tree, compared exactly in integers.
bool meetsShallowBound(Points pins, const RoutingTree& tree, std::uint32_t source, Epsilon epsilon);

/// The shortest-path arborescence alone (for tests and the benchmark).
RoutingTree shortestPathArborescence(Points pins, std::uint32_t source);

#endif  // VELMORA_ROUTING_SHALLOW_TREE_H_
