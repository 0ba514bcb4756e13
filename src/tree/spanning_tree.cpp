/*
 * Builds minimum spanning trees over points under rectilinear distance, and turns edge lists into
 * parent arrays of the kind RoutingTree holds. Small inputs go through a quadratic Prim loop;
 * larger ones get a sparse candidate graph, whose edges are sorted by length and joined wherever
 * they link two separate sets. Edges are index pairs into the caller's points, with no direction
 * until rootTree walks them from a chosen root.
 */
#include "tree/spanning_tree.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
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
        // Linking the larger root under the smaller keeps parent_[x] <= x, so links cannot form a
        // cycle and a set's root is its lowest index.
        parent_[std::max(a, b)] = std::min(a, b);
        return true;
    }

  private:
    std::vector<std::uint32_t> parent_;
};

}  // namespace

std::int64_t wirelength(const std::vector<Point>& pins, const RoutingTree& tree) {
    // Pins come first, then branch points: with three pins, node 3 is branchPoints[0].
    const auto node = [&](std::size_t i) {
        return i < pins.size() ? pins[i] : tree.branchPoints[i - pins.size()];
    };
    std::int64_t total = 0;
    for (std::size_t i = 0; i < tree.parent.size(); ++i) {
        if (tree.parent[i] >= 0) total += distance(node(i), node(tree.parent[i]));
    }
    return total;
}

// Prim's method: best[v] is the distance from v to the nearest tree point so far, and from[v] is
// that point. For (0,0), (5,0), (1,0) the first round adds edge {0, 2}; point 2 then cuts best[1]
// from 5 to 4, giving {2, 1}.
std::vector<Edge> denseMinimumSpanningTree(const std::vector<Point>& points) {
    const std::size_t n = points.size();
    std::vector<Edge> edges;
    if (n < 2) return edges;
    edges.reserve(n - 1);
    constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> best(n, kFar);
    std::vector<std::uint32_t> from(n, 0);
    std::vector<bool> inTree(n, false);
    std::uint32_t added = 0;
    for (std::size_t step = 0; step + 1 < n; ++step) {
        inTree[added] = true;
        std::uint32_t next = 0;
        std::int64_t nextDistance = kFar;
        for (std::uint32_t v = 0; v < n; ++v) {
            if (inTree[v]) continue;
            const std::int64_t d = distance(points[added], points[v]);
            if (d < best[v]) {
                best[v] = d;
                from[v] = added;
            }
            // The strict comparison lets the lowest index win a tie, so the result is repeatable.
            if (best[v] < nextDistance) {
                nextDistance = best[v];
                next = v;
            }
        }
        edges.push_back({from[next], next});
        added = next;
    }
    return edges;
}

std::vector<Edge> octantNeighbourGraph(const std::vector<Point>& points) {
    std::vector<Point> p = points;
    std::vector<std::uint32_t> order(p.size());
    std::vector<Edge> edges;
    edges.reserve(4 * p.size());
    // Four sweeps, each in a mirrored or swapped copy of the plane, find every
    // point's nearest neighbour in one octant; the other four octants are the
    // same edges seen from the other end.
    for (int pass = 0; pass < 4; ++pass) {
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::int64_t sa = p[a].x + p[a].y;
            const std::int64_t sb = p[b].x + p[b].y;
            return sa != sb ? sa < sb : a < b;
        });
        // Points still waiting for their neighbour, by descending y.
        std::map<std::int64_t, std::uint32_t> waiting;
        for (const std::uint32_t i : order) {
            // Keys are negated y, so this starts at the highest waiting point not above i. Points
            // come by rising x + y, so the first i to fall in j's octant is its nearest there, and
            // j can leave the map.
            for (auto it = waiting.lower_bound(-p[i].y); it != waiting.end();) {
                const std::uint32_t j = it->second;
                // From j = (0,0), i = (3,1) passes since 1 <= 3, while (1,3) is left to a swapped
                // sweep. Waiting points further down have a larger x - y, so they would fail too.
                if (p[i].y - p[j].y > p[i].x - p[j].x) break;
                edges.push_back({std::min(i, j), std::max(i, j)});
                it = waiting.erase(it);
            }
            waiting[-p[i].y] = i;
        }
        // The sweeps see (x, y), (y, x), (-y, x) and (x, -y) in turn.
        for (Point& q : p) {
            if (pass % 2 == 1) {
                q.x = -q.x;
            } else {
                std::swap(q.x, q.y);
            }
        }
    }
    return edges;
}

std::vector<Edge> sparseMinimumSpanningTree(const std::vector<Point>& points) {
    std::vector<Edge> candidates = octantNeighbourGraph(points);
    std::sort(candidates.begin(), candidates.end(), [&](const Edge& e, const Edge& f) {
        const std::int64_t de = distance(points[e.a], points[e.b]);
        const std::int64_t df = distance(points[f.a], points[f.b]);
        if (de != df) return de < df;
        // Breaking ties by index fixes the order of equal lengths, which std::sort alone does not.
        return e.a != f.a ? e.a < f.a : e.b < f.b;
    });
    DisjointSets sets(points.size());
    std::vector<Edge> tree;
    tree.reserve(points.empty() ? 0 : points.size() - 1);
    for (const Edge& e : candidates) {
        // A pair found in two sweeps is refused here the second time, as its ends are already
        // joined.
        if (sets.unite(e.a, e.b)) {
            tree.push_back(e);
            if (tree.size() + 1 == points.size()) break;
        }
    }
    return tree;
}

std::vector<Edge> minimumSpanningTree(const std::vector<Point>& points) {
    return points.size() <= kDenseLimit ? denseMinimumSpanningTree(points)
                                        : sparseMinimumSpanningTree(points);
}

// Nodes the edges do not connect to the root keep -2. If given, `order` is appended to, not
// cleared, and lists a parent before its children.
std::vector<std::int32_t> rootTree(std::uint32_t nodeCount, const std::vector<Edge>& edges,
                                   std::uint32_t root, std::vector<std::uint32_t>* order) {
    // Adjacency in one flat array: offsets, then neighbours.
    std::vector<std::uint32_t> start(nodeCount + 1, 0);
    for (const Edge& e : edges) {
        ++start[e.a + 1];
        ++start[e.b + 1];
    }
    // Counts sit one slot late, so the sums become offsets: edges {0,1} and {1,2} give 0, 1, 3, 4,
    // and node 1's neighbours occupy slots 1 and 2.
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> neighbours(start.back());
    {
        // A copy advances as slots fill, because the walk below still needs the offsets in
        // `start`.
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (const Edge& e : edges) {
            neighbours[fill[e.a]++] = e.b;
            neighbours[fill[e.b]++] = e.a;
        }
    }
    std::vector<std::int32_t> parent(nodeCount, -2);  // -2: not reached yet
    parent[root] = -1;
    std::vector<std::uint32_t> stack{root};
    while (!stack.empty()) {
        const std::uint32_t u = stack.back();
        stack.pop_back();
        if (order != nullptr) order->push_back(u);
        for (std::uint32_t k = start[u]; k < start[u + 1]; ++k) {
            const std::uint32_t v = neighbours[k];
            if (parent[v] != -2) continue;
            parent[v] = static_cast<std::int32_t>(u);
            stack.push_back(v);
        }
    }
    return parent;
}
