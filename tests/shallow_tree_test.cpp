// Shallow Steiner trees: the bound on every pin's path, checked exactly by a
// reference written here, the form of the tree, and the trees it gives back
// at the ends of EPS.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "routing/shallow_tree.h"
#include "routing/steiner_tree.h"
#include "routing/topology.h"

namespace {

struct Net {
    std::vector<Point> pins;
    std::uint32_t source = 0;
};

// Random nets of 2 to 60 pins: on a small grid (ties, collinear pins, pins
// at one place) or spread over the 32-bit range.
std::vector<Net> randomNets(int count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<Net> nets;
    for (int k = 0; k < count; ++k) {
        Net net;
        const std::size_t n = 2 + random() % 59;
        const bool small = random() % 3 != 0;
        const bool line = random() % 8 == 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto coordinate = [&] {
                return small ? static_cast<std::int32_t>(random() % 7) * 10000
                             : static_cast<std::int32_t>(random() % 2000000001) - 1000000000;
            };
            net.pins.push_back({coordinate(), line ? 0 : coordinate()});
        }
        net.source = static_cast<std::uint32_t>(random() % n);
        nets.push_back(net);
    }
    return nets;
}

// Path lengths from the source along `tree`, by walking each node's parents;
// fails the test on a cycle or a node that does not reach the source.
std::vector<std::int64_t> pathLengths(const Net& net, const RoutingTree& tree) {
    const std::size_t n = net.pins.size();
    const auto at = [&](std::size_t i) { return i < n ? net.pins[i] : tree.branchPoints[i - n]; };
    std::vector<std::int64_t> path(tree.parent.size(), 0);
    for (std::size_t i = 0; i < tree.parent.size(); ++i) {
        std::size_t u = i;
        for (std::size_t steps = 0; tree.parent[u] != -1; ++steps) {
            if (steps > tree.parent.size()) {
                ADD_FAILURE() << "a cycle";
                return path;
            }
            const auto up = static_cast<std::size_t>(tree.parent[u]);
            path[i] += std::llabs(std::int64_t{at(u).x} - at(up).x) +
                       std::llabs(std::int64_t{at(u).y} - at(up).y);
            u = up;
        }
        EXPECT_EQ(u, net.source) << "node " << i << " does not reach the source";
    }
    return path;
}

std::int64_t manhattan(const Point& a, const Point& b) {
    return std::llabs(std::int64_t{a.x} - b.x) + std::llabs(std::int64_t{a.y} - b.y);
}

// Every branch point joins three edges or more, none sits on a pin.
void expectWellFormed(const Net& net, const RoutingTree& tree) {
    const std::size_t n = net.pins.size();
    ASSERT_EQ(tree.parent.size(), n + tree.branchPoints.size());
    EXPECT_EQ(tree.parent[net.source], -1);
    std::vector<int> degree(tree.parent.size(), 0);
    for (std::size_t i = 0; i < tree.parent.size(); ++i) {
        if (tree.parent[i] == -1) continue;
        ++degree[i];
        ++degree[static_cast<std::size_t>(tree.parent[i])];
    }
    std::set<std::pair<std::int32_t, std::int32_t>> places;
    for (const Point& p : net.pins) places.insert({p.x, p.y});
    for (std::size_t b = 0; b < tree.branchPoints.size(); ++b) {
        EXPECT_GE(degree[n + b], 3);
        EXPECT_EQ(places.count({tree.branchPoints[b].x, tree.branchPoints[b].y}), 0u);
    }
}

TEST(ShallowTree, EveryPinWithinItsBoundExactly) {
    const std::vector<Epsilon> epsilons = {{0, 1}, {5, 100}, {1, 10}, {1, 3},
                                           {1, 2}, {1, 1},   {2, 1},  {1, 1000000000}};
    for (const Net& net : randomNets(600, 29)) {
        for (const Epsilon e : epsilons) {
            const RoutingTree tree = shallowTree(net.pins, net.source, e);
            expectWellFormed(net, tree);
            const auto path = pathLengths(net, tree);
            for (std::size_t i = 0; i < net.pins.size(); ++i) {
                const auto d = manhattan(net.pins[net.source], net.pins[i]);
                ASSERT_LE(static_cast<__int128>(path[i]) * e.denominator,
                          static_cast<__int128>(d) * (e.denominator + e.numerator))
                    << "pin " << i << " of " << net.pins.size() << ", EPS " << e.numerator << "/"
                    << e.denominator;
                if (e.numerator == 0) {
                    ASSERT_EQ(path[i], d);
                }
            }
            EXPECT_TRUE(meetsShallowBound(net.pins, tree, net.source, e));
            // Never longer than a shortest-path tree that ignores branch points:
            // the repair and the arborescence both beat the star.
            std::int64_t star = 0;
            for (const Point& p : net.pins) star += manhattan(net.pins[net.source], p);
            EXPECT_LE(wirelength(net.pins, tree), star);
        }
    }
}

// A bound the Steiner tree meets gives the Steiner tree back, exactly.
TEST(ShallowTree, LargeEpsilonGivesTheSteinerTree) {
    for (const Net& net : randomNets(300, 31)) {
        const RoutingTree steiner = steinerTree(net.pins, net.source);
        const RoutingTree shallow = shallowTree(net.pins, net.source, {1000000000, 1});
        EXPECT_EQ(shallow.parent, steiner.parent);
        EXPECT_EQ(shallow.branchPoints, steiner.branchPoints);
    }
}

// The arborescence puts every pin at its distance, and shallow:0 is never
// heavier than it where it competes.
TEST(ShallowTree, ArborescenceIsShortestPathsAndNoLighterThanShallowZero) {
    for (const Net& net : randomNets(300, 37)) {
        const RoutingTree arborescence = shortestPathArborescence(net.pins, net.source);
        const auto path = pathLengths(net, arborescence);
        for (std::size_t i = 0; i < net.pins.size(); ++i) {
            ASSERT_EQ(path[i], manhattan(net.pins[net.source], net.pins[i]));
        }
        EXPECT_LE(wirelength(net.pins, shallowTree(net.pins, net.source, {0, 1})),
                  wirelength(net.pins, arborescence))
            << net.pins.size();
    }
}

// A hand-worked net: the Steiner tree hangs the far sink behind the near
// ones; under the bound it is hung again, from a branch point on an edge.
TEST(ShallowTree, HandWorkedRepair) {
    // Source at the origin; sinks along the top at x = 0..3, then one at (3, 0).
    const Net net{{{0, 0}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 0}}, 0};
    const RoutingTree steiner = steinerTree(net.pins, net.source);
    EXPECT_EQ(wirelength(net.pins, steiner), 9);
    const RoutingTree shallow = shallowTree(net.pins, net.source, {0, 1});
    const auto path = pathLengths(net, shallow);
    EXPECT_EQ(path[5], 3);
    EXPECT_EQ(path[4], 6);
    EXPECT_EQ(wirelength(net.pins, shallow), 9);
}

TEST(ShallowTopology, ParsesLikePrimDijkstra) {
    for (const auto& [text, numerator, denominator] :
         std::vector<std::tuple<const char*, std::uint64_t, std::uint64_t>>{
             {"shallow:0", 0, 1},
             {"shallow:0.1", 1, 10},
             {"shallow:.5", 5, 10},
             {"shallow:2.", 2, 1},
             {"shallow:12.000000001", 12000000001, 1000000000}}) {
        const auto topology = parseTopology(text);
        ASSERT_TRUE(topology) << text;
        EXPECT_EQ(topology->kind, Topology::Kind::shallow);
        EXPECT_EQ(topology->epsilon.numerator, numerator) << text;
        EXPECT_EQ(topology->epsilon.denominator, denominator) << text;
    }
    for (const char* text : {"shallow:", "shallow:-1", "shallow:0.1234567891", "shallow:1e3",
                             "shallow:x", "shallow:1234567890"}) {
        EXPECT_FALSE(parseTopology(text)) << text;
    }
}

}  // namespace
