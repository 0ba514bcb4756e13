#ifndef VELMORA_ROUTING_RECTILINEAR_H_
#define VELMORA_ROUTING_RECTILINEAR_H_

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

/// A point of the tree file's integer grid, as compactly as the file holds it;
/// differences and sums are taken in 64 bits, where they never overflow.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// The pins of one net, in the net's order.
using Points = std::span<const Point>;

/// The rectilinear distance |dx| + |dy|: below 2^34 for 32-bit coordinates.
inline std::int64_t distance(const Point& a, const Point& b) {
    return std::llabs(std::int64_t{a.x} - b.x) + std::llabs(std::int64_t{a.y} - b.y);
}

/// A tree over a net's pins (nodes 0 .. n-1, in the net's order) and its
/// branch points (nodes n, n+1, ...): `parent[i]` is the node above node i,
/// or -1 for the root, which is the net's source.
struct RoutingTree {
    std::vector<std::int32_t> parent;
    std::vector<Point> branchPoints;
};

/// The total rectilinear length of the tree's edges.
std::int64_t wirelength(Points pins, const RoutingTree& tree);

#endif  // VELMORA_ROUTING_RECTILINEAR_H_
