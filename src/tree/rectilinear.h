#ifndef VELMORA_TREE_RECTILINEAR_H_
#define VELMORA_TREE_RECTILINEAR_H_

#include <cstdint>
#include <cstdlib>
#include <vector>

/// A point of the tree file's integer grid. Coordinates are 32-bit in the
/// file; they are held in 64 bits so that differences and sums never overflow.
struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// The rectilinear distance |dx| + |dy|: at most 2^34 for 32-bit coordinates.
inline std::int64_t distance(const Point& a, const Point& b) {
    return std::llabs(a.x - b.x) + std::llabs(a.y - b.y);
}

/// A tree over a net's pins (nodes 0 .. n-1, in the net's order) and its
/// branch points (nodes n, n+1, ...): `parent[i]` is the node above node i,
/// or -1 for the root, which is the net's source.
struct RoutingTree {
    std::vector<std::int32_t> parent;
    std::vector<Point> branchPoints;
};

/// The total rectilinear length of the tree's edges.
std::int64_t wirelength(const std::vector<Point>& pins, const RoutingTree& tree);

#endif  // VELMORA_TREE_RECTILINEAR_H_
