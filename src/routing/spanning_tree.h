#ifndef VELMORA_ROUTING_SPANNING_TREE_H_
#define VELMORA_ROUTING_SPANNING_TREE_H_

#include <cstdint>
#include <vector>

#include "routing/rectilinear.h"

/// An edge between two nodes, by index.
struct Edge {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
};

/// Undirected edges as adjacency lists in one flat array: node v's neighbours
/// are neighbours[start[v]] to neighbours[start[v + 1] - 1], in edge order.
struct FlatAdjacency {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> neighbours;
};
FlatAdjacency flatAdjacency(std::size_t nodeCount, const std::vector<Edge>& edges);
/// The same into `graph`, whose arrays keep their room from call to call.
void flatAdjacencyInto(std::size_t nodeCount, const std::vector<Edge>& edges, FlatAdjacency& graph);

/// A rectilinear minimum spanning tree of `points`, as its n - 1 edges. Small
/// sets take Prim's algorithm (quadratic, no sorting); larger ones a sparse
/// graph of each point's nearest neighbours in its eight octants, which holds
/// a minimum spanning tree, and Kruskal's algorithm: n log n.
///
/// Ties go by a fixed rule, so that the tree is the same on every run: Prim
/// takes the nearest point, the first in the set among equals, and attaches
/// it to the first tree point at that distance; Kruskal takes the edges by
/// length, then by their first, then their second point.
std::vector<Edge> minimumSpanningTree(Points points);

/// The same, by Prim's algorithm whatever the size (for tests and small sets).
std::vector<Edge> denseMinimumSpanningTree(Points points);

/// The most points the sparse spanning tree takes: it packs a point's index
/// into 24 bits of a sort key. The topology conversion's net limit is this.
inline constexpr unsigned kPointIndexBits = 24;
inline constexpr std::size_t kMaxSparsePoints = std::size_t{1} << kPointIndexBits;

/// The same, by the sparse octant graph whatever the size; throws
/// std::length_error beyond kMaxSparsePoints points.
std::vector<Edge> sparseMinimumSpanningTree(Points points);

/// Candidate edges that hold a rectilinear minimum spanning tree of `points`:
/// at most four per point, each point to its nearest neighbour in an octant.
std::vector<Edge> octantNeighbourGraph(Points points);

/// A rectilinear minimum spanning tree of `points` as parents, rooted at
/// `root` (-1 there): Prim's algorithm from the root for small sets (ties as
/// above), the sparse graph and Kruskal for larger ones.
std::vector<std::int32_t> spanningTreeParents(Points points, std::uint32_t root);

/// Parents of a tree given by its edges over `nodeCount` nodes, rooted at
/// `root` (-1 there). With `order`, also the nodes in the order reached, every
/// parent before its children.
std::vector<std::int32_t> rootTree(std::uint32_t nodeCount, const std::vector<Edge>& edges,
                                   std::uint32_t root, std::vector<std::uint32_t>* order = nullptr);

/// The same in arrays the caller keeps from tree to tree: `parent` is the
/// result, `order` (appended to) as above, `graph` and `stack` scratch.
void rootTreeInto(std::uint32_t nodeCount, const std::vector<Edge>& edges, std::uint32_t root,
                  std::vector<std::int32_t>& parent, std::vector<std::uint32_t>* order,
                  FlatAdjacency& graph, std::vector<std::uint32_t>& stack);

#endif  // VELMORA_ROUTING_SPANNING_TREE_H_
