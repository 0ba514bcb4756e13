#include "routing/spanning_tree.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// Below this many points Prim's quadratic loop beats sorting a sparse graph.
constexpr std::size_t kDenseLimit = 48;

class DisjointSets {
  public:
    explicit DisjointSets(std::size_t size) : parent_(size) {
        std::iota(parent_.begin(), parent_.end(), 0u);
    }
    std::uint32_t find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];  // halve the path
            x = parent_[x];
        }
        return x;
    }
    bool unite(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        parent_[std::max(a, b)] = std::min(a, b);
        return true;
    }

  private:
    std::vector<std::uint32_t> parent_;
};

// Prim's quadratic loop from `start`, calling add(from, v) as each point
// joins the tree, in order. Of points equally near, the first joins, from
// the first tree point that came that near. Without a branch, and with the
// points' coordinates side by side, the compiler turns the update of the
// distances into vector operations; in 32 bits where every distance fits.
template <class Int, class Add>
void primLoop(Points points, Point least, std::uint32_t start, Add& add) {
    using Key = std::make_unsigned_t<Int>;
    const auto n = static_cast<std::uint32_t>(points.size());
    constexpr std::uint32_t kOnStack = 64;
    std::array<Int, kOnStack> xOnStack, yOnStack, bestOnStack;
    std::array<std::uint32_t, kOnStack> fromOnStack;
    std::vector<Int> xs, ys, bests;
    std::vector<std::uint32_t> froms;
    Int* x = xOnStack.data();
    Int* y = yOnStack.data();
    // best[v]: v's distance to the tree, or -1 once v is in it, which no
    // distance undercuts and which, read unsigned, loses every comparison.
    Int* best = bestOnStack.data();
    std::uint32_t* from = fromOnStack.data();
    if (n > kOnStack) {
        xs.resize(n);
        ys.resize(n);
        bests.resize(n);
        froms.resize(n);
        x = xs.data(), y = ys.data(), best = bests.data(), from = froms.data();
    }
    for (std::uint32_t v = 0; v < n; ++v) {
        // From the least coordinates, so that 32 bits hold them when the
        // bounding box's half perimeter fits.
        x[v] = static_cast<Int>(std::int64_t{points[v].x} - least.x);
        y[v] = static_cast<Int>(std::int64_t{points[v].y} - least.y);
        best[v] = std::numeric_limits<Int>::max();
        from[v] = 0;
    }
    std::uint32_t added = start;
    for (std::uint32_t step = 0; step + 1 < n; ++step) {
        best[added] = -1;
        const Int ax = x[added];
        const Int ay = y[added];
        for (std::uint32_t v = 0; v < n; ++v) {
            const Int dx = x[v] - ax;
            const Int dy = y[v] - ay;
            const Int d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
            const bool closer = d < best[v];
            best[v] = closer ? d : best[v];
            from[v] = closer ? added : from[v];
        }
        std::uint32_t next = 0;
        Key nextKey = std::numeric_limits<Key>::max();
        for (std::uint32_t v = 0; v < n; ++v) {
            const auto key = static_cast<Key>(best[v]);
            const bool nearer = key < nextKey;
            nextKey = nearer ? key : nextKey;
            next = nearer ? v : next;
        }
        add(from[next], next);
        added = next;
    }
}

template <class Add>
void densePrim(Points points, std::uint32_t start, Add&& add) {
    if (points.size() < 2) return;
    if (points.size() == 2) {  // half of a placed circuit's nets: no loop needed
        add(start, 1 - start);
        return;
    }
    const Extent extent = extentOf(points);
    if (extent.halfPerimeter < std::numeric_limits<std::int32_t>::max()) {
        primLoop<std::int32_t>(points, extent.least, start, add);
    } else {
        primLoop<std::int64_t>(points, extent.least, start, add);
    }
}

}  // namespace

std::int64_t wirelength(Points pins, const RoutingTree& tree) {
    const auto node = [&](std::size_t i) {
        return i < pins.size() ? pins[i] : tree.branchPoints[i - pins.size()];
    };
    std::int64_t total = 0;
    for (std::size_t i = 0; i < tree.parent.size(); ++i) {
        if (tree.parent[i] >= 0) total += distance(node(i), node(tree.parent[i]));
    }
    return total;
}

std::vector<Edge> denseMinimumSpanningTree(Points points) {
    std::vector<Edge> edges;
    if (points.size() < 2) return edges;
    edges.reserve(points.size() - 1);
    densePrim(points, 0, [&](std::uint32_t from, std::uint32_t v) { edges.push_back({from, v}); });
    return edges;
}

namespace {

// Calls `emit(a, b)` for each point's nearest neighbour in each octant, at
// most 4n pairs, some twice.
template <class Emit>
void forEachOctantNeighbour(Points points, Emit&& emit) {
    const auto n = static_cast<std::uint32_t>(points.size());
    // A point as one sweep sees it: the plane turned or mirrored, where
    // mirroring takes ~v (that is -v - 1, which keeps to 32 bits) in place of
    // -v: every sum and difference shifts alike, so no comparison changes.
    struct Swept {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t index;
        std::uint32_t rank;  // of y - x, 1 for the largest
    };
    // A Fenwick tree over those ranks: the point of least x + y inserted at
    // or above a rank.
    struct Least {
        std::int64_t sum;
        std::uint32_t point;
    };
    constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max();
    std::vector<Swept> swept(n);
    std::vector<Least> least(std::size_t{n} + 1);
    // Four sweeps find every point's nearest neighbour in one octant: among
    // the points with x >= its x and y - x >= its y - x, the least x + y, by
    // distance, then by number. The other four octants are the same pairs
    // seen from the other end.
    for (int pass = 0; pass < 4; ++pass) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int32_t x = points[i].x;
            const std::int32_t y = points[i].y;
            switch (pass) {
                case 0:
                    swept[i] = {x, y, i, 0};
                    break;
                case 1:
                    swept[i] = {y, x, i, 0};
                    break;
                case 2:
                    swept[i] = {~y, x, i, 0};
                    break;
                default:
                    swept[i] = {x, ~y, i, 0};
                    break;
            }
        }
        const auto diagonal = [](const Swept& p) { return std::int64_t{p.y} - p.x; };
        std::sort(swept.begin(), swept.end(),
                  [&](const Swept& a, const Swept& b) { return diagonal(a) > diagonal(b); });
        for (std::uint32_t k = 0; k < n; ++k) {
            const bool tie = k > 0 && diagonal(swept[k]) == diagonal(swept[k - 1]);
            swept[k].rank = tie ? swept[k - 1].rank : k + 1;
        }
        std::sort(swept.begin(), swept.end(), [](const Swept& a, const Swept& b) {
            if (a.x != b.x) return a.x > b.x;
            if (a.y != b.y) return a.y > b.y;
            return a.index < b.index;
        });
        std::fill(least.begin(), least.end(), Least{kFar, 0});
        for (const Swept& p : swept) {
            Least best{kFar, 0};
            for (std::uint32_t r = p.rank; r > 0; r &= r - 1) {
                const Least& here = least[r];
                if (here.sum < best.sum || (here.sum == best.sum && here.point < best.point)) {
                    best = here;
                }
            }
            if (best.sum != kFar)
                emit(std::min(p.index, best.point), std::max(p.index, best.point));
            const Least mine{std::int64_t{p.x} + p.y, p.index};
            for (std::uint32_t r = p.rank; r <= n; r += r & (0u - r)) {
                Least& here = least[r];
                if (mine.sum < here.sum || (mine.sum == here.sum && mine.point < here.point)) {
                    here = mine;
                }
            }
        }
    }
}

}  // namespace

std::vector<Edge> octantNeighbourGraph(Points points) {
    std::vector<Edge> edges;
    forEachOctantNeighbour(points, [&](std::uint32_t a, std::uint32_t b) {
        edges.push_back({a, b});
    });
    return edges;
}

std::vector<Edge> sparseMinimumSpanningTree(Points points) {
    // Each candidate with its length packed into a sort key: the length
    // (below 2^34) above the first point (below 2^24) keeps the sort's
    // compares on the data it moves.
    if (points.size() > kMaxSparsePoints)
        throw std::length_error("net too large for a spanning tree");
#pragma pack(push, 4)
    struct Candidate {
        std::uint64_t key;
        std::uint32_t second;
    };
#pragma pack(pop)
    static_assert(sizeof(Candidate) == 12);
    // The pairs first, compactly, then the candidates in an array of their
    // exact size: no growth doubles them while the sweep's arrays are alive.
    std::vector<Edge> pairs;
    pairs.reserve(4 * points.size());  // the most there can be
    forEachOctantNeighbour(points, [&](std::uint32_t a, std::uint32_t b) {
        pairs.push_back({a, b});
    });
    std::vector<Candidate> candidates;
    candidates.reserve(pairs.size());
    for (const Edge& e : pairs) {
        const auto length = static_cast<std::uint64_t>(distance(points[e.a], points[e.b]));
        candidates.push_back({length << kPointIndexBits | e.a, e.b});
    }
    pairs.clear();
    pairs.shrink_to_fit();
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& c, const Candidate& d) {
        return c.key != d.key ? c.key < d.key : c.second < d.second;
    });
    DisjointSets sets(points.size());
    std::vector<Edge> tree;
    tree.reserve(points.empty() ? 0 : points.size() - 1);
    for (const Candidate& c : candidates) {
        const auto first = static_cast<std::uint32_t>(c.key & (kMaxSparsePoints - 1));
        if (sets.unite(first, c.second)) {
            tree.push_back({first, c.second});
            if (tree.size() + 1 == points.size()) break;
        }
    }
    return tree;
}

std::vector<Edge> minimumSpanningTree(Points points) {
    return points.size() <= kDenseLimit ? denseMinimumSpanningTree(points)
                                        : sparseMinimumSpanningTree(points);
}

std::vector<std::int32_t> spanningTreeParents(Points points, std::uint32_t root) {
    const std::size_t n = points.size();
    if (n > kDenseLimit) {
        return rootTree(static_cast<std::uint32_t>(n), sparseMinimumSpanningTree(points), root);
    }
    std::vector<std::int32_t> parent(n, -1);
    densePrim(points, root, [&](std::uint32_t from, std::uint32_t v) {
        parent[v] = static_cast<std::int32_t>(from);
    });
    return parent;
}

FlatAdjacency flatAdjacency(std::size_t nodeCount, const std::vector<Edge>& edges) {
    FlatAdjacency graph;
    flatAdjacencyInto(nodeCount, edges, graph);
    return graph;
}

void flatAdjacencyInto(std::size_t nodeCount, const std::vector<Edge>& edges,
                       FlatAdjacency& graph) {
    graph.start.assign(nodeCount + 1, 0);
    for (const Edge& e : edges) {
        ++graph.start[e.a + 1];
        ++graph.start[e.b + 1];
    }
    std::partial_sum(graph.start.begin(), graph.start.end(), graph.start.begin());
    graph.neighbours.resize(graph.start.back());
    // Each node's list filled from its start, which moves on to the next
    // node's and is then moved back.
    for (const Edge& e : edges) {
        graph.neighbours[graph.start[e.a]++] = e.b;
        graph.neighbours[graph.start[e.b]++] = e.a;
    }
    for (std::size_t v = nodeCount; v > 0; --v) graph.start[v] = graph.start[v - 1];
    graph.start[0] = 0;
}

std::vector<std::int32_t> rootTree(std::uint32_t nodeCount, const std::vector<Edge>& edges,
                                   std::uint32_t root, std::vector<std::uint32_t>* order) {
    std::vector<std::int32_t> parent;
    FlatAdjacency graph;
    std::vector<std::uint32_t> stack;
    rootTreeInto(nodeCount, edges, root, parent, order, graph, stack);
    return parent;
}

void rootTreeInto(std::uint32_t nodeCount, const std::vector<Edge>& edges, std::uint32_t root,
                  std::vector<std::int32_t>& parent, std::vector<std::uint32_t>* order,
                  FlatAdjacency& graph, std::vector<std::uint32_t>& stack) {
    flatAdjacencyInto(nodeCount, edges, graph);
    parent.assign(nodeCount, -2);  // -2: not reached yet
    parent[root] = -1;
    stack.assign(1, root);
    while (!stack.empty()) {
        const std::uint32_t u = stack.back();
        stack.pop_back();
        if (order != nullptr) order->push_back(u);
        for (std::uint32_t k = graph.start[u]; k < graph.start[u + 1]; ++k) {
            const std::uint32_t v = graph.neighbours[k];
            if (parent[v] != -2) continue;
            parent[v] = static_cast<std::int32_t>(u);
            stack.push_back(v);
        }
    }
}
