// The routing-tree algorithms against plain references written here.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "routing/prim_dijkstra.h"
#include "routing/spanning_tree.h"
#include "routing/steiner_tree.h"
#include "routing/topology.h"

namespace {

// A plain O(n^2) Prim: the length of a minimum spanning tree.
std::int64_t referenceSpanningLength(const std::vector<Point>& points) {
    const std::size_t n = points.size();
    if (n < 2) return 0;
    std::vector<std::int64_t> best(n, std::numeric_limits<std::int64_t>::max());
    std::vector<bool> done(n, false);
    best[0] = 0;
    std::int64_t total = 0;
    for (std::size_t step = 0; step < n; ++step) {
        std::size_t u = n;
        for (std::size_t v = 0; v < n; ++v) {
            if (!done[v] && (u == n || best[v] < best[u])) u = v;
        }
        done[u] = true;
        total += best[u];
        for (std::size_t v = 0; v < n; ++v) {
            if (!done[v]) best[v] = std::min(best[v], distance(points[u], points[v]));
        }
    }
    return total;
}

// The minimum Steiner length by brute force: a minimum tree lies on the Hanan
// grid and needs at most n - 2 branch points, so try every such set of grid
// points with the pins and keep the shortest spanning tree.
std::int64_t referenceSteinerLength(const std::vector<Point>& pins) {
    std::vector<Point> distinct = pins;
    const auto less = [](const Point& a, const Point& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    };
    std::sort(distinct.begin(), distinct.end(), less);
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<Point> candidates;
    for (const Point& a : distinct) {
        for (const Point& b : distinct) {
            const Point p{a.x, b.y};
            if (!std::binary_search(distinct.begin(), distinct.end(), p, less) &&
                std::find(candidates.begin(), candidates.end(), p) == candidates.end()) {
                candidates.push_back(p);
            }
        }
    }
    const std::size_t most = distinct.size() < 3 ? 0 : distinct.size() - 2;
    std::int64_t best = referenceSpanningLength(distinct);
    std::vector<Point> points = distinct;
    // Every subset of at most `most` candidates, by recursion.
    const auto search = [&](auto&& self, std::size_t from) -> void {
        best = std::min(best, referenceSpanningLength(points));
        if (points.size() - distinct.size() == most) return;
        for (std::size_t i = from; i < candidates.size(); ++i) {
            points.push_back(candidates[i]);
            self(self, i + 1);
            points.pop_back();
        }
    };
    search(search, 0);
    return best;
}

// Edge substitution said plainly, for its length: rounds in which every node
// p walks the tree from itself, keeping the longest edge on the path (the
// one nearest p of equal ones), takes its best move (largest gain, then the
// smallest far end b; never a branch point on a pin), and the moves are made
// largest first while their edges are still there and the dropped one is on
// the path from p to a. Branch points left as leaves are pruned.
std::int64_t referenceSubstitutionLength(const std::vector<Point>& pins) {
    const auto less = [](const Point& a, const Point& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    };
    std::vector<Point> at = pins;
    std::sort(at.begin(), at.end(), less);
    at.erase(std::unique(at.begin(), at.end()), at.end());
    const std::vector<Point> taken = at;
    std::vector<std::vector<std::uint32_t>> next(at.size());
    const auto linked = [&](std::uint32_t a, std::uint32_t b) {
        return std::count(next[a].begin(), next[a].end(), b) != 0;
    };
    const auto link = [&](std::uint32_t a, std::uint32_t b, bool on) {
        if (on) {
            next[a].push_back(b);
            next[b].push_back(a);
        } else {
            next[a].erase(std::find(next[a].begin(), next[a].end(), b));
            next[b].erase(std::find(next[b].begin(), next[b].end(), a));
        }
    };
    for (const Edge& e : minimumSpanningTree(at)) link(e.a, e.b, true);
    struct Move {
        std::int64_t gain = 0;
        std::uint32_t p = 0, a = 0, b = 0, dropA = 0, dropB = 0;
        Point s;
    };
    std::vector<std::uint32_t> up;
    std::vector<std::pair<std::int64_t, Edge>> longest;
    const auto walk = [&](std::uint32_t p) {
        up.assign(at.size(), UINT32_MAX);
        longest.assign(at.size(), {-1, {}});
        up[p] = p;
        std::vector<std::uint32_t> todo{p};
        while (!todo.empty()) {
            const std::uint32_t a = todo.back();
            todo.pop_back();
            for (const std::uint32_t b : next[a]) {
                if (up[b] != UINT32_MAX) continue;
                up[b] = a;
                const std::int64_t length = distance(at[a], at[b]);
                longest[b] = length > longest[a].first ? std::pair{length, Edge{a, b}} : longest[a];
                todo.push_back(b);
            }
        }
    };
    for (int round = 0; round < 4; ++round) {
        std::vector<Move> moves;
        for (std::uint32_t p = 0; p < at.size(); ++p) {
            walk(p);
            Move best;
            for (std::uint32_t b = 0; b < at.size(); ++b) {
                const std::uint32_t a = up[b];
                if (b == p || a == p) continue;
                const Point s{
                    std::clamp(at[p].x, std::min(at[a].x, at[b].x), std::max(at[a].x, at[b].x)),
                    std::clamp(at[p].y, std::min(at[a].y, at[b].y), std::max(at[a].y, at[b].y))};
                const std::int64_t gain = longest[a].first - distance(at[p], s);
                if (gain <= best.gain) continue;
                if (!(s == at[a]) && !(s == at[b]) && !(s == at[p]) &&
                    std::binary_search(taken.begin(), taken.end(), s, less)) {
                    continue;
                }
                best = {gain, p, a, b, longest[a].second.a, longest[a].second.b, s};
            }
            if (best.gain > 0) moves.push_back(best);
        }
        if (moves.empty()) break;
        std::stable_sort(moves.begin(), moves.end(),
                         [](const Move& x, const Move& y) { return x.gain > y.gain; });
        for (const Move& m : moves) {
            if (!linked(m.a, m.b) || !linked(m.dropA, m.dropB)) continue;
            walk(m.p);
            bool onPath = false;
            for (std::uint32_t v = m.a; v != m.p; v = up[v]) {
                onPath |= (v == m.dropA && up[v] == m.dropB) || (v == m.dropB && up[v] == m.dropA);
            }
            if (!onPath || up[m.b] != m.a) continue;
            link(m.dropA, m.dropB, false);
            auto joint = static_cast<std::uint32_t>(at.size());
            for (const std::uint32_t v : {m.a, m.b, m.p}) {
                if (joint == at.size() && at[v] == m.s) joint = v;
            }
            if (joint != m.a && joint != m.b) {
                if (joint == at.size()) {
                    at.push_back(m.s);
                    next.emplace_back();
                }
                link(m.a, m.b, false);
                link(m.a, joint, true);
                link(joint, m.b, true);
            }
            if (joint != m.p) link(m.p, joint, true);
        }
    }
    for (bool pruned = true; pruned;) {
        pruned = false;
        for (std::uint32_t v = static_cast<std::uint32_t>(taken.size()); v < at.size(); ++v) {
            if (next[v].size() == 1) {
                link(v, next[v][0], false);
                pruned = true;
            }
        }
    }
    std::int64_t total = 0;
    for (std::uint32_t v = 0; v < at.size(); ++v) {
        for (const std::uint32_t w : next[v]) total += v < w ? distance(at[v], at[w]) : 0;
    }
    return total;
}

// A valid tree: every node reaches the source, which alone is the root;
// branch points join three or more edges and sit on no pin.
void expectValidTree(const std::vector<Point>& pins, std::uint32_t source,
                     const RoutingTree& tree) {
    const std::size_t total = pins.size() + tree.branchPoints.size();
    ASSERT_EQ(tree.parent.size(), total);
    std::vector<int> degree(total, 0);
    for (std::size_t v = 0; v < total; ++v) {
        if (v == source) {
            EXPECT_EQ(tree.parent[v], -1);
            continue;
        }
        ASSERT_GE(tree.parent[v], 0) << "node " << v << " has no parent";
        ASSERT_LT(static_cast<std::size_t>(tree.parent[v]), total);
        ++degree[v];
        ++degree[tree.parent[v]];
        std::size_t steps = 0;
        for (std::int32_t u = static_cast<std::int32_t>(v); u != static_cast<std::int32_t>(source);
             u = tree.parent[u]) {
            ASSERT_GE(u, 0);
            ASSERT_LE(++steps, total) << "cycle through node " << v;
        }
    }
    for (std::size_t b = 0; b < tree.branchPoints.size(); ++b) {
        EXPECT_GE(degree[pins.size() + b], 3) << "branch point " << b;
        EXPECT_EQ(std::find(pins.begin(), pins.end(), tree.branchPoints[b]), pins.end())
            << "branch point " << b << " on a pin";
    }
}

// Coordinates from 0 to `span`, or over the whole 32-bit range for span 0.
std::vector<Point> randomNet(std::mt19937_64& random, std::size_t pins, std::int32_t span) {
    std::uniform_int_distribution<std::int32_t> coordinate(
        span == 0 ? std::numeric_limits<std::int32_t>::min() : 0,
        span == 0 ? std::numeric_limits<std::int32_t>::max() : span);
    std::vector<Point> net(pins);
    for (Point& p : net) p = {coordinate(random), coordinate(random)};
    return net;
}

std::int64_t pathLength(const std::vector<Point>& pins, const std::vector<std::int32_t>& parent,
                        std::size_t v) {
    std::int64_t length = 0;
    for (; parent[v] >= 0; v = static_cast<std::size_t>(parent[v])) {
        length += distance(pins[v], pins[parent[v]]);
    }
    return length;
}

TEST(SteinerTree, OptimalOnThousandsOfSmallNets) {
    std::mt19937_64 random(17);
    for (int round = 0; round < 6000; ++round) {
        // A small grid makes ties, duplicates and collinear pins common.
        const std::size_t size = 2 + round % 6;
        auto pins = randomNet(random, size, size >= 6 || round % 3 == 0 ? 3 : 4);
        // Some spread wide, where lengths need 64 bits.
        if (round % 4 == 3) {
            for (Point& p : pins) p = {p.x * 100000000, p.y * 100000000};
        }
        const auto source = static_cast<std::uint32_t>(round % size);
        const RoutingTree tree = steinerTree(pins, source);
        expectValidTree(pins, source, tree);
        ASSERT_EQ(wirelength(pins, tree), referenceSteinerLength(pins)) << "round " << round;
    }
}

// Up to nine pins the dynamic programme runs; it is never beaten by the
// heuristic that larger nets get.
TEST(SteinerTree, NineDistinctPinsOnAWiderGrid) {
    std::mt19937_64 random(5);
    for (int round = 0; round < 40; ++round) {
        const std::size_t size = 8 + round % 2;
        const auto pins = randomNet(random, size, 1000);
        const RoutingTree tree = steinerTree(pins, 0);
        expectValidTree(pins, 0, tree);
        EXPECT_LE(wirelength(pins, tree), wirelength(pins, heuristicSteinerTree(pins, 0)));
    }
}

// The tables against the subset programme they were made from, on every
// size up to the exact limit: small spans make ties, duplicates and
// collinear pins common, the full range needs 64-bit lengths.
TEST(SteinerTree, TablesGiveTheSubsetProgrammesLengthOnEverySize) {
    std::mt19937_64 random(29);
    for (std::size_t size = 2; size <= kExactSteinerLimit; ++size) {
        for (int round = 0; round < 1500; ++round) {
            const std::int32_t span = std::array<std::int32_t, 4>{3, 6, 1000, 0}[round % 4];
            auto pins = randomNet(random, size, span);
            if (round % 10 == 1) {
                for (Point& p : pins) p.x = pins[0].x;  // all on one line
            }
            if (round % 10 == 2) pins[size - 1] = pins[0];
            const auto source = static_cast<std::uint32_t>(random() % size);
            const RoutingTree tree = exactSteinerTree(pins, source);
            expectValidTree(pins, source, tree);
            const RoutingTree reference = subsetProgrammeSteinerTree(pins, source);
            ASSERT_EQ(wirelength(pins, tree), wirelength(pins, reference))
                << size << " pins, round " << round;
            if (size <= 3) {  // built without sorting into locations: the very same tree
                ASSERT_EQ(tree.parent, reference.parent) << size << " pins, round " << round;
                ASSERT_EQ(tree.branchPoints, reference.branchPoints) << "round " << round;
            }
        }
    }
}

TEST(SteinerTree, LargeNetsAreValidAndNoLongerThanTheSpanningTree) {
    std::mt19937_64 random(3);
    for (const std::size_t size : {10, 11, 30, 100, 1000, 5000}) {
        for (const std::int32_t span : {20, 0}) {
            auto pins = randomNet(random, size, span);
            pins[size / 2] = pins[0];  // a duplicate
            const RoutingTree tree = steinerTree(pins, 1);
            expectValidTree(pins, 1, tree);
            RoutingTree spanning;
            spanning.parent =
                rootTree(static_cast<std::uint32_t>(size), minimumSpanningTree(pins), 1);
            EXPECT_LE(wirelength(pins, tree), wirelength(pins, spanning)) << size;
        }
    }
}

// The edge substitution's table of longest edges and flat search against the
// plain walks: small grids make ties of lengths and gains common, which the
// tie rules must settle the same way.
TEST(SteinerTree, SubstitutionMakesThePlainWalksMoves) {
    std::mt19937_64 random(31);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = 3 + round % 40;
        const std::int32_t span = std::array<std::int32_t, 4>{6, 30, 100000, 0}[round % 4];
        const auto pins = randomNet(random, size, span);
        const auto source = static_cast<std::uint32_t>(round % size);
        const RoutingTree tree = substitutionSteinerTree(pins, source);
        expectValidTree(pins, source, tree);
        ASSERT_EQ(wirelength(pins, tree), referenceSubstitutionLength(pins)) << "round " << round;
    }
}

TEST(SpanningTree, LengthOfAPlainPrimForEverySizeAndBothMethods) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 400; ++round) {
        const std::size_t size = 1 + round % 150;
        const auto pins = randomNet(random, size, round % 3 == 0 ? 8 : round % 3 == 1 ? 100000 : 0);
        const std::int64_t expected = referenceSpanningLength(pins);
        for (const auto& edges :
             {denseMinimumSpanningTree(pins), sparseMinimumSpanningTree(pins)}) {
            ASSERT_EQ(edges.size(), size - 1);
            RoutingTree tree;
            tree.parent = rootTree(static_cast<std::uint32_t>(size), edges, 0);
            expectValidTree(pins, 0, tree);
            ASSERT_EQ(wirelength(pins, tree), expected) << "round " << round;
        }
    }
}

TEST(SpanningTree, CoordinatesAtThe32BitLimits) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::vector<Point> pins = {
        {kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}, {0, 0}};
    const std::int64_t span = kMax - kMin;
    for (const auto kind : {"mst", "steiner", "pd:0.5", "pd:1"}) {
        const RoutingTree tree = buildRoutingTree(*parseTopology(kind), pins, 0);
        expectValidTree(pins, 0, tree);
        EXPECT_GE(wirelength(pins, tree), 2 * span) << kind;
        EXPECT_LE(wirelength(pins, tree), wirelength(pins, buildRoutingTree({}, pins, 0))) << kind;
    }
    EXPECT_EQ(wirelength(pins, steinerTree(pins, 0)), 3 * span);
}

TEST(PrimDijkstra, AlphaZeroIsASpanningTreeAndOneGivesShortestPaths) {
    std::mt19937_64 random(23);
    for (int round = 0; round < 300; ++round) {
        const std::size_t size = 2 + round % 120;
        const auto pins = randomNet(random, size,
                                    round % 3 == 0   ? 10
                                    : round % 3 == 1 ? 1000000
                                                     : 0);
        const auto source = static_cast<std::uint32_t>(round % size);
        for (const auto build : {&densePrimDijkstraTree, &sparsePrimDijkstraTree}) {
            RoutingTree zero{build(pins, source, Alpha{0, 1}), {}};
            expectValidTree(pins, source, zero);
            ASSERT_EQ(wirelength(pins, zero), referenceSpanningLength(pins));
            const auto one = build(pins, source, Alpha{1, 1});
            for (std::size_t v = 0; v < size; ++v) {
                ASSERT_EQ(pathLength(pins, one, v), distance(pins[source], pins[v]));
            }
            // In between, no longer than the shortest-path extreme's star.
            RoutingTree half{build(pins, source, Alpha{5, 10}), {}};
            expectValidTree(pins, source, half);
            EXPECT_GE(wirelength(pins, half), wirelength(pins, zero));
        }
    }
}

// Cost ties go to the shorter edge: sinks in a row hang one from the next.
TEST(PrimDijkstra, TiesGoToTheShorterEdge) {
    const std::vector<Point> row = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    for (const auto build : {&densePrimDijkstraTree, &sparsePrimDijkstraTree}) {
        for (const Alpha alpha : {Alpha{1, 1}, Alpha{5, 10}, Alpha{0, 1}}) {
            const RoutingTree tree{build(row, 0, alpha), {}};
            EXPECT_EQ(wirelength(row, tree), 3) << alpha.numerator << "/" << alpha.denominator;
            EXPECT_EQ(tree.parent, (std::vector<std::int32_t>{-1, 0, 1, 2}));
        }
    }
}

TEST(Topology, ParsesKindsAndAlphas) {
    EXPECT_EQ(parseTopology("star")->kind, Topology::Kind::star);
    EXPECT_EQ(parseTopology("mst")->kind, Topology::Kind::mst);
    EXPECT_EQ(parseTopology("steiner")->kind, Topology::Kind::steiner);
    for (const auto& [text, numerator, denominator] :
         std::vector<std::tuple<const char*, std::uint64_t, std::uint64_t>>{
             {"pd:0", 0, 1},
             {"pd:1", 1, 1},
             {"pd:0.3", 3, 10},
             {"pd:.25", 25, 100},
             {"pd:1.000", 1000, 1000},
             {"pd:1.", 1, 1},
             {"pd:0.", 0, 1},
             {"pd:0.123456789", 123456789, 1000000000}}) {
        const auto topology = parseTopology(text);
        ASSERT_TRUE(topology) << text;
        EXPECT_EQ(topology->alpha.numerator, numerator) << text;
        EXPECT_EQ(topology->alpha.denominator, denominator) << text;
    }
    for (const char* bad : {"", "pd", "pd:", "pd:1.5", "pd:2", "pd:-0.1", "pd:.", "pd:0.1234567891",
                            "pd:1e-1", "pd:10", "MST", "steiner "}) {
        EXPECT_FALSE(parseTopology(bad)) << bad;
    }
}

}  // namespace

namespace {

// A net too large for the 24-bit index is refused before a point of it is
// read: the memory behind it is mapped, never touched.
class Untouched {
  public:
    explicit Untouched(std::size_t bytes)
        : bytes_(bytes),
          memory_(::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                         0)) {}
    ~Untouched() {
        if (memory_ != MAP_FAILED) ::munmap(memory_, bytes_);
    }
    const void* data() const { return memory_ == MAP_FAILED ? nullptr : memory_; }

  private:
    std::size_t bytes_;
    void* memory_;
};

TEST(Limits, NetsTooLargeForTheSparseSpanningTreeAreRefusedUnread) {
    const Untouched points((kMaxSparsePoints + 1) * sizeof(Point));
    if (points.data() == nullptr) GTEST_SKIP() << "no room to map";
    EXPECT_THROW(sparseMinimumSpanningTree(
                     Points(static_cast<const Point*>(points.data()), kMaxSparsePoints + 1)),
                 std::length_error);
}

}  // namespace
