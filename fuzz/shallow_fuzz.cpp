// Builds shallow trees of nets of up to thousands of pins made from the bytes
// (a seed, a shape, a size): every pin within its bound, checked here on its
// own; every branch point joins three edges and sits on no pin; and no tree
// of another kind that meets the bound is lighter.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "routing/prim_dijkstra.h"
#include "routing/shallow_tree.h"
#include "routing/spanning_tree.h"
#include "routing/steiner_arborescence.h"

namespace {

std::vector<Point> netOf(const std::uint8_t* data, std::size_t size) {
    std::uint64_t seed = 0;
    for (std::size_t i = 3; i < size; ++i) seed = seed * 131 + data[i];
    std::mt19937_64 random(seed);
    const std::size_t n = 2 + (std::size_t{data[1]} << 8 | data[2]) % 4000;
    const int shape = data[0] / 8 % 4;
    std::vector<Point> pins;
    for (std::size_t i = 0; i < n; ++i) {
        switch (shape) {
            case 0:  // a small grid: ties, pins at one place
                pins.push_back({static_cast<std::int32_t>(random() % 9),
                                static_cast<std::int32_t>(random() % 9)});
                break;
            case 1:  // spread wide
                pins.push_back({static_cast<std::int32_t>(random() % 2000000001) - 1000000000,
                                static_cast<std::int32_t>(random() % 2000000001) - 1000000000});
                break;
            case 2: {  // one distance from the first pin, in every quadrant
                const auto x = static_cast<std::int32_t>(random() % 20001) - 10000;
                const std::int32_t rest = 10000 - (x < 0 ? -x : x);
                pins.push_back({x, random() % 2 ? rest : -rest});
                break;
            }
            default:  // the bytes themselves
                pins.push_back({data[(3 + 2 * i) % size], data[(4 + 2 * i) % size]});
        }
    }
    if (shape == 2) pins[0] = {0, 0};
    return pins;
}

std::vector<std::int64_t> pathsOf(const std::vector<Point>& pins, const RoutingTree& tree) {
    const auto at = [&](std::size_t i) {
        return i < pins.size() ? pins[i] : tree.branchPoints[i - pins.size()];
    };
    std::vector<std::int64_t> path(tree.parent.size(), 0);
    for (std::size_t i = 0; i < tree.parent.size(); ++i) {
        std::size_t steps = 0;
        for (std::size_t u = i; tree.parent[u] != -1;
             u = static_cast<std::size_t>(tree.parent[u])) {
            if (++steps > tree.parent.size()) std::abort();  // a cycle
            path[i] += distance(at(u), at(static_cast<std::size_t>(tree.parent[u])));
        }
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static const Epsilon kEpsilons[] = {{0, 1}, {1, 10}, {1, 2}, {3, 1}, {1, 1000000000}};
    const Epsilon e = kEpsilons[data[0] % 5];
    const std::vector<Point> pins = netOf(data, size);
    const auto source = static_cast<std::uint32_t>(data[size - 1] % pins.size());
    const RoutingTree tree = shallowTree(pins, source, e);
    if (tree.parent.size() != pins.size() + tree.branchPoints.size()) std::abort();
    if (tree.parent[source] != -1) std::abort();
    const auto path = pathsOf(pins, tree);
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const unsigned __int128 d = static_cast<std::uint64_t>(distance(pins[source], pins[i]));
        if (static_cast<unsigned __int128>(path[i]) * e.denominator >
            d * (static_cast<unsigned __int128>(e.denominator) + e.numerator)) {
            std::abort();
        }
    }
    std::vector<int> degree(tree.parent.size(), 0);
    for (std::size_t i = 0; i < tree.parent.size(); ++i) {
        if (tree.parent[i] == -1) continue;
        ++degree[i];
        ++degree[static_cast<std::size_t>(tree.parent[i])];
    }
    std::set<std::pair<std::int32_t, std::int32_t>> places;
    for (const Point& p : pins) places.insert({p.x, p.y});
    for (std::size_t b = 0; b < tree.branchPoints.size(); ++b) {
        if (degree[pins.size() + b] < 3) std::abort();
        if (places.count({tree.branchPoints[b].x, tree.branchPoints[b].y}) != 0) std::abort();
    }
    const std::int64_t length = wirelength(pins, tree);
    std::vector<RoutingTree> others;
    others.push_back(steinerArborescence(pins, source));
    others.push_back({spanningTreeParents(pins, source), {}});
    // The sparse Prim-Dijkstra tree is a candidate of large nets only.
    if (pins.size() > kShallowDenseCandidateLimit) {
        others.push_back({sparsePrimDijkstraTree(pins, source, Alpha{1, 1}), {}});
    }
    for (const RoutingTree& other : others) {
        if (meetsShallowBound(pins, other, source, e) && wirelength(pins, other) < length) {
            std::abort();
        }
    }
    return 0;
}
