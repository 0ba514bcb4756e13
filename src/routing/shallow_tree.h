#ifndef VELMORA_ROUTING_SHALLOW_TREE_H_
#define VELMORA_ROUTING_SHALLOW_TREE_H_

#include <cstdint>

#include "routing/exact_fraction.h"
#include "routing/rectilinear.h"

/// Nets up to this many pins compare exact Prim-Dijkstra trees with the
/// shallow tree; larger ones Prim-Dijkstra trees over sparse candidates
/// (n log n).
inline constexpr std::size_t kShallowDenseCandidateLimit = 64;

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
/// Then the lightest of the repaired tree and those of the other trees that
/// meet the bound wins: the Steiner arborescence (steinerArborescence, every
/// pin at its distance), the star, the minimum spanning tree and the
/// Prim-Dijkstra trees of ALPHA 1/2 and 1. So a shallow tree is never heavier
/// than any of these that meets its bound. n log n time at any size.
RoutingTree shallowTree(Points pins, std::uint32_t source, Epsilon epsilon);

/// Whether every pin of `tree` lies within (1 + EPS) times its distance from
/// the source, along the tree, compared exactly in integers.
bool meetsShallowBound(Points pins, const RoutingTree& tree, std::uint32_t source, Epsilon epsilon);

#endif  // VELMORA_ROUTING_SHALLOW_TREE_H_
