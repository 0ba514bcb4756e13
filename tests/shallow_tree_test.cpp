// Shallow Steiner trees: the bound on every pin's path, checked exactly by a
// reference written here, the form of the tree, and the trees it gives back
// at the ends of EPS.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "routing/prim_dijkstra.h"
#include "routing/shallow_tree.h"
#include "routing/spanning_tree.h"
#include "routing/steiner_arborescence.h"
#include "routing/steiner_tree.h"
#include "routing/topology.h"

namespace {

struct Net {
    std::vector<Point> pins;
    std::uint32_t source = 0;
};

// Random nets of 2 to `most` pins: on a small grid (ties, collinear pins,
// pins at one place) or spread over the 32-bit range.
std::vector<Net> randomNets(int count, std::uint64_t seed, std::size_t most = 60) {
    std::mt19937_64 random(seed);
    std::vector<Net> nets;
    for (int k = 0; k < count; ++k) {
        Net net;
        const std::size_t n = 2 + random() % (most - 1);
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

// The greedy arborescence as plainly as it can be written, quadratic: per
// quadrant (pins on an axis in the first that holds them), merge the two
// subtrees whose meeting point lies farthest from the source; a meeting
// point at a subtree's root makes the other its child.
std::int64_t greedyArborescenceLength(const Net& net) {
    const Point s = net.pins[net.source];
    std::vector<bool> taken(net.pins.size(), false);
    taken[net.source] = true;
    std::int64_t length = 0;
    for (const int sx : {1, -1}) {
        for (const int sy : {1, -1}) {
            std::vector<std::pair<std::int64_t, std::int64_t>> roots;
            for (std::size_t i = 0; i < net.pins.size(); ++i) {
                const std::int64_t x = sx * (std::int64_t{net.pins[i].x} - s.x);
                const std::int64_t y = sy * (std::int64_t{net.pins[i].y} - s.y);
                if (taken[i] || x < 0 || y < 0) continue;
                taken[i] = true;
                roots.emplace_back(x, y);
            }
            while (roots.size() > 1) {
                std::size_t bi = 0, bj = 1;
                std::int64_t far = -1;
                for (std::size_t i = 0; i < roots.size(); ++i) {
                    for (std::size_t j = i + 1; j < roots.size(); ++j) {
                        const std::int64_t reach = std::min(roots[i].first, roots[j].first) +
                                                   std::min(roots[i].second, roots[j].second);
                        if (reach > far) far = reach, bi = i, bj = j;
                    }
                }
                const auto a = roots[bi], b = roots[bj];
                const std::pair meet{std::min(a.first, b.first), std::min(a.second, b.second)};
                length += a.first + a.second + b.first + b.second - 2 * (meet.first + meet.second);
                roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(bj));
                roots[bi] = meet;
            }
            if (!roots.empty()) length += roots[0].first + roots[0].second;
        }
    }
    return length;
}

// Nets of `n` sinks on one anti-diagonal through the source's quadrants:
// every sink at one distance, none on another's way, the case where the
// Steiner tree is far from shallow.
Net antiDiagonalNet(std::size_t n) {
    Net net;
    net.pins.push_back({0, 0});
    const auto radius = static_cast<std::int32_t>(n) * 100;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<std::int32_t>(i) * 100 + 37;
        net.pins.push_back({x, radius - x});
    }
    return net;
}

// Every pin of the arborescence at its distance, at every size, and its
// length the greedy heuristic's (the sweep is the same heuristic): equal
// where no two pins share a coordinate, never longer where ties let the
// plain version pick a worse pair first.
TEST(SteinerArborescence, ShortestPathsAndTheGreedyLength) {
    std::vector<Net> nets = randomNets(300, 37);
    for (const Net& net : randomNets(30, 41, 400)) nets.push_back(net);
    for (const std::size_t n : {64, 65, 300}) nets.push_back(antiDiagonalNet(n));
    for (const Net& net : randomNets(6, 53, 5000)) nets.push_back(net);
    for (const Net& net : nets) {
        const RoutingTree arborescence = steinerArborescence(net.pins, net.source);
        expectWellFormed(net, arborescence);
        const auto path = pathLengths(net, arborescence);
        for (std::size_t i = 0; i < net.pins.size(); ++i) {
            ASSERT_EQ(path[i], manhattan(net.pins[net.source], net.pins[i]));
        }
        if (net.pins.size() > 400) continue;  // the plain version is cubic
        std::set<std::int32_t> xs, ys;
        for (const Point& p : net.pins) xs.insert(p.x), ys.insert(p.y);
        const std::int64_t greedy = greedyArborescenceLength(net);
        if (xs.size() == net.pins.size() && ys.size() == net.pins.size()) {
            EXPECT_EQ(wirelength(net.pins, arborescence), greedy) << net.pins.size() << " pins";
        } else {
            EXPECT_LE(wirelength(net.pins, arborescence), greedy) << net.pins.size() << " pins";
        }
    }
}

// The trees velmora builds of other kinds, for the comparison below.
std::vector<RoutingTree> otherTrees(const Net& net) {
    std::vector<RoutingTree> trees;
    RoutingTree star;
    star.parent.assign(net.pins.size(), static_cast<std::int32_t>(net.source));
    star.parent[net.source] = -1;
    trees.push_back(star);
    trees.push_back(steinerTree(net.pins, net.source));
    trees.push_back({spanningTreeParents(net.pins, net.source), {}});
    for (const Alpha alpha : {Alpha{1, 2}, Alpha{1, 1}}) {
        trees.push_back({net.pins.size() <= kShallowDenseCandidateLimit
                             ? primDijkstraTree(net.pins, net.source, alpha)
                             : sparsePrimDijkstraTree(net.pins, net.source, alpha),
                         {}});
    }
    trees.push_back(steinerArborescence(net.pins, net.source));
    return trees;
}

// Nets of up to thousands of pins (where the repair searches a grid, and
// adds branch points that the grid must hold): every pin within its bound,
// and no tree of another kind that meets the bound is lighter. At EPS 0 that
// includes the greedy arborescence.
TEST(ShallowTree, LargeNetsWithinTheBoundAndNoHeavierThanAnyOtherTree) {
    std::vector<Net> nets = randomNets(150, 43, 300);
    for (const Net& net : randomNets(12, 47, 4000)) nets.push_back(net);
    for (const std::size_t n : {63, 64, 65, 200, 3000}) nets.push_back(antiDiagonalNet(n));
    for (const Net& net : nets) {
        const std::vector<RoutingTree> others = otherTrees(net);
        for (const Epsilon e : {Epsilon{0, 1}, Epsilon{1, 10}, Epsilon{1, 2}}) {
            const RoutingTree tree = shallowTree(net.pins, net.source, e);
            expectWellFormed(net, tree);
            ASSERT_TRUE(meetsShallowBound(net.pins, tree, net.source, e)) << net.pins.size();
            const std::int64_t length = wirelength(net.pins, tree);
            for (const RoutingTree& other : others) {
                if (meetsShallowBound(net.pins, other, net.source, e)) {
                    EXPECT_LE(length, wirelength(net.pins, other))
                        << net.pins.size() << " pins, EPS " << e.numerator << "/" << e.denominator;
                }
            }
        }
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
