#ifndef VELMORA_ROUTING_RECTILINEAR_H_
#define VELMORA_ROUTING_RECTILINEAR_H_

#include <algorithm>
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

/// The least corner of a set of points' bounding box, and the box's half
/// perimeter (width plus height), which no distance between them exceeds.
struct Extent {
    Point least;
    std::int64_t halfPerimeter = 0;
};

inline Extent extentOf(Points points) {
    if (points.empty()) return {};
    Point least = points[0];
    Point most = points[0];
    for (const Point& p : points) {
        least = {std::min(least.x, p.x), std::min(least.y, p.y)};
        most = {std::max(most.x, p.x), std::max(most.y, p.y)};
    }
    return {least, std::int64_t{most.x} - least.x + (std::int64_t{most.y} - least.y)};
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

/// The star: every pin hung from the source.
inline RoutingTree starTree(Points pins, std::uint32_t source) {
    RoutingTree star;
    star.parent.assign(pins.size(), static_cast<std::int32_t>(source));
    star.parent[source] = -1;
    return star;
}

#endif  // VELMORA_ROUTING_RECTILINEAR_H_
