#ifndef VELMORA_ROUTING_PRIM_DIJKSTRA_H_
#define VELMORA_ROUTING_PRIM_DIJKSTRA_H_

#include <cstdint>
#include <vector>

#include "routing/exact_fraction.h"
#include "routing/rectilinear.h"

/// Nets up to this size get the exact Prim-Dijkstra tree (quadratic time).
inline constexpr std::size_t kExactPrimDijkstraLimit = 4096;

/// A Prim-Dijkstra tree of `points`, rooted at `source`: grown from the
/// source, each step attaches the point v and tree point u that minimise
/// ALPHA * pathlength(source, u) + distance(u, v), compared exactly. Ties go
/// to the shorter edge from u to v, then to the first v in the net, then to
/// the earliest attached u. Returns the parents (-1 at the source).
///
/// Up to kExactPrimDijkstraLimit points every tree point is a candidate u.
/// Beyond, the candidates for v are the source and v's nearest neighbours in
/// its eight octants, so that time grows like n log n. ALPHA 0 still gives a
/// minimum spanning tree there (those neighbours hold one), and ALPHA 1 still
/// gives every point a path exactly as long as its distance from the source.
std::vector<std::int32_t> primDijkstraTree(Points points, std::uint32_t source, Alpha alpha);

/// The sparse candidates whatever the size (for tests).
std::vector<std::int32_t> sparsePrimDijkstraTree(Points points, std::uint32_t source, Alpha alpha);

/// The exact rule whatever the size (for tests).
std::vector<std::int32_t> densePrimDijkstraTree(Points points, std::uint32_t source, Alpha alpha);

#endif  // VELMORA_ROUTING_PRIM_DIJKSTRA_H_
