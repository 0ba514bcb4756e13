#ifndef VELMORA_ROUTING_STEINER_TREE_H_
#define VELMORA_ROUTING_STEINER_TREE_H_

#include <cstdint>
#include <vector>

#include "routing/rectilinear.h"

/// Nets with at most this many distinct pin locations get a provably minimal
/// Steiner tree.
inline constexpr std::size_t kExactSteinerLimit = 9;

/// Nets with at most this many distinct locations, beyond the exact limit,
/// get edge substitution (cubic at worst); larger ones the median passes.
inline constexpr std::size_t kSubstitutionLimit = 64;

/// A rectilinear Steiner tree over `pins`, rooted at `source`, with branch
/// points where they shorten it. Pins at the same location hang from the
/// first of them (the source, if it is there) by zero-length edges. Every
/// branch point joins at least three edges and none sits on a pin.
///
/// Up to kExactSteinerLimit distinct locations the tree is of minimum total
/// length: looked up in tables of optimal topologies up to their size, by
/// dynamic programming over subsets of pins on the Hanan grid beyond. Up to
/// kSubstitutionLimit, edge substitution on the minimum spanning tree. Beyond,
/// a minimum spanning tree is shortened by branch points at the medians of a
/// node and two of its neighbours, greedily, in passes: n log n. Never longer
/// than the minimum spanning tree.
RoutingTree steinerTree(Points pins, std::uint32_t source);

/// A minimum-length tree, for up to kExactSteinerLimit distinct locations:
/// looked up in the built-in tables where they hold the net, else by the
/// dynamic programme.
RoutingTree exactSteinerTree(Points pins, std::uint32_t source);

/// A minimum-length tree by the dynamic programme alone, the reference the
/// tables are checked against (for tests and the benchmark).
RoutingTree subsetProgrammeSteinerTree(Points pins, std::uint32_t source);

/// The spanning-tree heuristic whatever the size (for tests).
RoutingTree heuristicSteinerTree(Points pins, std::uint32_t source);

/// Edge substitution whatever the size (for tests).
RoutingTree substitutionSteinerTree(Points pins, std::uint32_t source);

#endif  // VELMORA_ROUTING_STEINER_TREE_H_
