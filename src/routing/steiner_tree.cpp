#include "routing/steiner_tree.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>

#include "routing/edge_substitution.h"
#include "routing/small_net_tables.h"
#include "routing/spanning_tree.h"
#include "routing/steiner_table_format.h"

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The net's distinct pin locations: `terminal[t]` is the pin that stands for
// location t (the source where it is, else the first pin there), and
// `locationOf[p]` the location of pin p.
struct Locations {
    std::vector<std::uint32_t> terminal;
    std::vector<std::uint32_t> locationOf;
};

// Nets of up to this many nodes, nearly all, are worked on in arrays that
// each thread keeps: allocating them for every net cost as much as the work
// on a small one. Larger nets get their own, freed after.
constexpr std::uint32_t kKeptAssemblyNodes = 4096;

Locations locationsOf(Points pins, std::uint32_t source) {
    // Small nets sort in an array the thread keeps (see AssemblyArrays).
    thread_local std::vector<std::uint32_t> kept;
    std::vector<std::uint32_t> own;
    std::vector<std::uint32_t>& order = pins.size() <= kKeptAssemblyNodes ? kept : own;
    order.resize(pins.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (pins[a].x != pins[b].x) return pins[a].x < pins[b].x;
        if (pins[a].y != pins[b].y) return pins[a].y < pins[b].y;
        return a < b;
    });
    Locations locations;
    locations.terminal.reserve(pins.size());
    locations.locationOf.assign(pins.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t p = order[i];
        if (i == 0 || !(pins[p] == pins[order[i - 1]])) {
            locations.terminal.push_back(p);
        } else if (p == source) {
            locations.terminal.back() = p;
        }
        locations.locationOf[p] = static_cast<std::uint32_t>(locations.terminal.size() - 1);
    }
    return locations;
}

std::int32_t median(std::int32_t a, std::int32_t b, std::int32_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The arrays that assemble works in (kept as kKeptAssemblyNodes says).
struct AssemblyArrays {
    std::vector<Edge> edges;
    std::vector<std::int32_t> parent;
    std::vector<std::uint32_t> order;
    FlatAdjacency graph;
    std::vector<std::uint32_t> stack;
    std::vector<std::uint32_t> children;
    std::vector<std::uint8_t> removed;
    std::vector<std::int32_t> renumber;
};

// Turns a tree given by edges between locations (0 .. k-1) and branch points
// (k ..) into the net's tree: every pin at a location hangs from the pin that
// stands for it, the tree is rooted at the source, and branch points that
// join fewer than three edges are spliced out.
RoutingTree assemble(Points pins, std::uint32_t source, const Locations& locations,
                     std::vector<Point> branchPoints, const std::vector<Edge>& locationEdges) {
    const auto n = static_cast<std::uint32_t>(pins.size());
    const auto k = static_cast<std::uint32_t>(locations.terminal.size());
    const auto total = static_cast<std::uint32_t>(n + branchPoints.size());
    thread_local AssemblyArrays kept;
    AssemblyArrays own;
    AssemblyArrays& arrays = total <= kKeptAssemblyNodes ? kept : own;
    const auto node = [&](std::uint32_t v) { return v < k ? locations.terminal[v] : n + v - k; };
    std::vector<Edge>& edges = arrays.edges;
    edges.clear();
    edges.reserve(locationEdges.size() + n);
    for (const Edge& e : locationEdges) edges.push_back({node(e.a), node(e.b)});
    for (std::uint32_t p = 0; p < n; ++p) {
        const std::uint32_t stand = locations.terminal[locations.locationOf[p]];
        if (stand != p) edges.push_back({stand, p});
    }
    std::vector<std::uint32_t>& order = arrays.order;
    order.clear();
    order.reserve(total);
    std::vector<std::int32_t>& parent = arrays.parent;
    rootTreeInto(total, edges, source, parent, &order, arrays.graph, arrays.stack);
    if (&arrays == &own) {  // a large net: its edges and graph go before more is allocated
        own.edges = {};
        own.graph = {};
        own.stack = {};
    }

    // Branch points that lead to no pin go, children before parents; then
    // those left with one child are spliced out, their child hanging from the
    // nearest ancestor that stays. Neither makes the tree longer.
    std::vector<std::uint32_t>& children = arrays.children;
    children.assign(total, 0);
    for (std::uint32_t v = 0; v < total; ++v) {
        if (parent[v] >= 0) ++children[parent[v]];
    }
    std::vector<std::uint8_t>& removed = arrays.removed;
    removed.assign(total, 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::uint32_t v = *it;
        if (v >= n && children[v] == 0) {
            removed[v] = 1;
            --children[parent[v]];
        }
    }
    for (std::uint32_t v = n; v < total; ++v) {
        if (children[v] == 1) removed[v] = 1;
    }
    for (const std::uint32_t v : order) {  // parents first, so theirs are final
        if (parent[v] >= 0 && removed[parent[v]]) parent[v] = parent[parent[v]];
    }
    // Renumber the branch points that stay, in their order.
    std::vector<std::int32_t>& renumber = arrays.renumber;
    renumber.assign(total, -1);
    RoutingTree tree;
    for (std::uint32_t v = 0; v < n; ++v) renumber[v] = static_cast<std::int32_t>(v);
    for (std::uint32_t v = n; v < total; ++v) {
        if (removed[v]) continue;
        renumber[v] = static_cast<std::int32_t>(n + tree.branchPoints.size());
        tree.branchPoints.push_back(branchPoints[v - n]);
    }
    tree.parent.assign(n + tree.branchPoints.size(), -1);
    for (std::uint32_t v = 0; v < total; ++v) {
        if (renumber[v] >= 0 && parent[v] >= 0) tree.parent[renumber[v]] = renumber[parent[v]];
    }
    return tree;
}

// Replaces f by its rectilinear distance transform over the Hanan grid,
// g(v) = min over u of f(u) + distance(u, v): rows, then columns, each swept
// both ways, as the distance is the sum of the two.
template <class Cost>
void distanceTransform(Cost* f, const Cost* dx, const Cost* dy, std::size_t width,
                       std::size_t height) {
    for (std::size_t j = 0; j < height; ++j) {
        Cost* row = f + j * width;
        for (std::size_t i = 1; i < width; ++i) row[i] = std::min(row[i], row[i - 1] + dx[i - 1]);
        for (std::size_t i = width - 1; i-- > 0;) row[i] = std::min(row[i], row[i + 1] + dx[i]);
    }
    // Whole rows at a time, which the compiler turns into vector operations.
    for (std::size_t j = 1; j < height; ++j) {
        for (std::size_t i = 0; i < width; ++i) {
            f[j * width + i] = std::min(f[j * width + i], f[(j - 1) * width + i] + dy[j - 1]);
        }
    }
    for (std::size_t j = height - 1; j-- > 0;) {
        for (std::size_t i = 0; i < width; ++i) {
            f[j * width + i] = std::min(f[j * width + i], f[(j + 1) * width + i] + dy[j]);
        }
    }
}

// The grid of a net's locations: distinct xs and ys, point (i, j) at j * width + i.
struct HananGrid {
    std::vector<std::int64_t> xs;
    std::vector<std::int64_t> ys;
    std::size_t width() const { return xs.size(); }
    std::size_t size() const { return xs.size() * ys.size(); }
    std::size_t at(const Point& p) const {
        const auto i = std::lower_bound(xs.begin(), xs.end(), p.x) - xs.begin();
        const auto j = std::lower_bound(ys.begin(), ys.end(), p.y) - ys.begin();
        return static_cast<std::size_t>(j) * width() + static_cast<std::size_t>(i);
    }
    std::int64_t distance(std::size_t a, std::size_t b) const {
        return std::llabs(xs[a % width()] - xs[b % width()]) +
               std::llabs(ys[a / width()] - ys[b / width()]);
    }
};

// Dreyfus and Wagner's programme: for every subset of the locations but the
// root's and every grid point v, the least length of a tree joining them to
// v, first as merged at v (`merged`), then reaching v from anywhere (`cost`).
// Returns the edges of a minimum tree between grid points, found by walking
// back from the root the choices that attain each value. Cost is 32-bit
// wherever lengths fit, which doubles what one vector operation does.
template <class Cost>
std::vector<std::pair<std::size_t, std::size_t>> subsetProgramme(
    const HananGrid& grid, const std::vector<std::size_t>& terminalAt, std::size_t rootAt) {
    const std::size_t size = grid.size();
    const std::size_t subsets = std::size_t{1} << terminalAt.size();
    // Reused by every net this thread builds: nets are small here, and
    // allocating afresh took longer than the programme itself.
    thread_local std::vector<Cost> cost;
    thread_local std::vector<Cost> merged;
    cost.resize(subsets * size);
    merged.resize(subsets * size);
    std::vector<Cost> dx(grid.xs.size());
    std::vector<Cost> dy(grid.ys.size());
    for (std::size_t i = 0; i + 1 < grid.xs.size(); ++i)
        dx[i] = static_cast<Cost>(grid.xs[i + 1] - grid.xs[i]);
    for (std::size_t j = 0; j + 1 < grid.ys.size(); ++j)
        dy[j] = static_cast<Cost>(grid.ys[j + 1] - grid.ys[j]);
    for (std::size_t subset = 1; subset < subsets; ++subset) {
        Cost* f = &cost[subset * size];
        Cost* m = &merged[subset * size];
        if ((subset & (subset - 1)) == 0) {
            const std::size_t t = terminalAt[static_cast<std::size_t>(__builtin_ctzll(subset))];
            for (std::size_t v = 0; v < size; ++v) {
                f[v] = static_cast<Cost>(grid.distance(t, v));
                m[v] = v == t ? 0 : std::numeric_limits<Cost>::max() / 2;
            }
            continue;
        }
        std::fill(m, m + size, std::numeric_limits<Cost>::max() / 2);
        // Each split once: the part holding the lowest bit, and the rest.
        const std::size_t low = subset & (~subset + 1);
        for (std::size_t part = (subset - 1) & subset; part != 0; part = (part - 1) & subset) {
            if ((part & low) == 0) continue;
            const Cost* a = &cost[part * size];
            const Cost* b = &cost[(subset ^ part) * size];
            for (std::size_t v = 0; v < size; ++v)
                m[v] = std::min(m[v], static_cast<Cost>(a[v] + b[v]));
        }
        std::copy(m, m + size, f);
        distanceTransform(f, dx.data(), dy.data(), grid.width(), grid.ys.size());
    }

    std::vector<std::pair<std::size_t, std::size_t>> edges;
    struct Step {
        std::size_t subset;
        std::size_t at;
    };
    std::vector<Step> steps{{subsets - 1, rootAt}};
    while (!steps.empty()) {
        const auto [subset, v] = steps.back();
        steps.pop_back();
        const Cost* f = &cost[subset * size];
        const Cost* m = &merged[subset * size];
        // Where the tree for `subset` is merged: v itself if it can be.
        std::size_t u = v;
        if (m[v] != f[v]) {
            for (u = 0; u < size; ++u) {
                if (m[u] + static_cast<Cost>(grid.distance(u, v)) == f[v]) break;
            }
        }
        if (u != v) edges.emplace_back(v, u);
        if ((subset & (subset - 1)) == 0) continue;
        const std::size_t low = subset & (~subset + 1);
        for (std::size_t part = (subset - 1) & subset; part != 0; part = (part - 1) & subset) {
            if ((part & low) != 0 &&
                cost[part * size + u] + cost[(subset ^ part) * size + u] == m[u]) {
                steps.push_back({part, u});
                steps.push_back({subset ^ part, u});
                break;
            }
        }
    }
    return edges;
}

// A shortest tree by lookup, within the tables' sizes: the locations' order
// on their rank grid picks a few candidate trees, and the gaps between
// neighbouring ranks give their lengths. Ranks are by x then y and by y then
// x, so distinct locations never share one; where gaps are zero, nodes that
// land on one point become one node.
std::optional<RoutingTree> tableTree(Points pins, std::uint32_t source,
                                     const Locations& locations) {
    const SmallNetTables& tables = SmallNetTables::builtIn();
    const auto k = static_cast<unsigned>(locations.terminal.size());
    if (k < steiner_table::kFirstPins || k > tables.maxPins()) return std::nullopt;
    const auto at = [&](unsigned t) { return pins[locations.terminal[t]]; };
    std::array<std::uint8_t, 9> byX;
    std::array<std::uint8_t, 9> byY;
    std::iota(byX.begin(), byX.begin() + k, std::uint8_t{0});
    std::iota(byY.begin(), byY.begin() + k, std::uint8_t{0});
    std::sort(byX.begin(), byX.begin() + k, [&](unsigned a, unsigned b) {
        return at(a).x != at(b).x ? at(a).x < at(b).x : at(a).y < at(b).y;
    });
    std::sort(byY.begin(), byY.begin() + k, [&](unsigned a, unsigned b) {
        return at(a).y != at(b).y ? at(a).y < at(b).y : at(a).x < at(b).x;
    });
    std::array<std::uint8_t, 9> rowOfLocation;
    for (unsigned r = 0; r < k; ++r) rowOfLocation[byY[r]] = static_cast<std::uint8_t>(r);
    RankOrder order{k, {}};
    std::array<std::int64_t, 8> columnGaps;
    std::array<std::int64_t, 8> rowGaps;
    for (unsigned c = 0; c < k; ++c) order.rows[c] = rowOfLocation[byX[c]];
    for (unsigned g = 0; g + 1 < k; ++g) {
        columnGaps[g] = std::int64_t{at(byX[g + 1]).x} - at(byX[g]).x;
        rowGaps[g] = std::int64_t{at(byY[g + 1]).y} - at(byY[g]).y;
    }
    thread_local std::vector<std::pair<GridNode, GridNode>> gridEdges;
    if (!tables.shortestTree(order, std::span(columnGaps).first(k - 1),
                             std::span(rowGaps).first(k - 1), gridEdges)) {
        return std::nullopt;
    }
    std::vector<Point> branchPoints;
    const auto nodeOf = [&](GridNode g) {
        const Point p{at(byX[columnOf(g)]).x, at(byY[rowOf(g)]).y};
        for (std::uint32_t t = 0; t < k; ++t) {
            if (at(t) == p) return t;
        }
        for (std::uint32_t b = 0; b < branchPoints.size(); ++b) {
            if (branchPoints[b] == p) return k + b;
        }
        branchPoints.push_back(p);
        return static_cast<std::uint32_t>(k + branchPoints.size() - 1);
    };
    // Nodes merged where gaps are zero could close a cycle of zero length:
    // such an edge is left out.
    std::array<std::uint32_t, 32> group;
    std::iota(group.begin(), group.end(), 0u);
    const auto find = [&](std::uint32_t v) {
        while (group[v] != v) v = group[v] = group[group[v]];
        return v;
    };
    std::vector<Edge> edges;
    for (const auto& [a, b] : gridEdges) {
        const std::uint32_t u = nodeOf(a);
        const std::uint32_t v = nodeOf(b);
        if (find(u) == find(v)) continue;
        group[find(u)] = find(v);
        edges.push_back({u, v});
    }
    return assemble(pins, source, locations, std::move(branchPoints), edges);
}

// Dreyfus and Wagner's dynamic programme over subsets of the locations, on
// the Hanan grid, where a minimum rectilinear Steiner tree always lies.
RoutingTree exactTree(Points pins, std::uint32_t source, const Locations& locations,
                      bool lookUp = true) {
    const std::size_t k = locations.terminal.size();
    if (k <= 2) {
        std::vector<Edge> edges;
        if (k == 2) edges.push_back({0, 1});
        return assemble(pins, source, locations, {}, edges);
    }
    if (k == 3) {
        // Three locations meet at their median, the one point that every
        // minimum tree of them passes through.
        const Point& a = pins[locations.terminal[0]];
        const Point& b = pins[locations.terminal[1]];
        const Point& c = pins[locations.terminal[2]];
        const Point centre{median(a.x, b.x, c.x), median(a.y, b.y, c.y)};
        for (std::uint32_t t = 0; t < 3; ++t) {
            if (pins[locations.terminal[t]] == centre) {
                return assemble(pins, source, locations, {}, {{t, (t + 1) % 3}, {t, (t + 2) % 3}});
            }
        }
        return assemble(pins, source, locations, {centre}, {{0, 3}, {1, 3}, {2, 3}});
    }
    if (lookUp) {
        if (auto tree = tableTree(pins, source, locations)) return std::move(*tree);
    }
    std::vector<std::int64_t> xs;
    std::vector<std::int64_t> ys;
    for (const std::uint32_t p : locations.terminal) {
        xs.push_back(pins[p].x);
        ys.push_back(pins[p].y);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const std::size_t width = xs.size();
    const std::size_t size = width * ys.size();
    const auto gridOf = [&](const Point& p) {
        const auto i = std::lower_bound(xs.begin(), xs.end(), p.x) - xs.begin();
        const auto j = std::lower_bound(ys.begin(), ys.end(), p.y) - ys.begin();
        return static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i);
    };
    const std::uint32_t root = locations.locationOf[source];
    HananGrid grid{xs, ys};
    std::vector<std::size_t> terminalAt;  // the locations but the root's, one bit each
    for (std::uint32_t t = 0; t < k; ++t) {
        if (t != root) terminalAt.push_back(grid.at(pins[locations.terminal[t]]));
    }
    // Every value of the programme is at most (k + 1) times the star's length
    // from the root, B (a tree for a subset reaching v is no longer than
    // the star from v, and v is within the box, at most B from the root); the
    // 32-bit version needs the sum of two values and its 2^30 stand-in for
    // "none yet" apart: B < 2^25 leaves room for 20 B.
    std::int64_t bound = 0;
    for (const std::uint32_t p : locations.terminal) bound += distance(pins[p], pins[source]);
    const std::size_t rootAt = grid.at(pins[source]);
    const auto gridEdges = bound < (std::int64_t{1} << 25)
                               ? subsetProgramme<std::int32_t>(grid, terminalAt, rootAt)
                               : subsetProgramme<std::int64_t>(grid, terminalAt, rootAt);

    std::vector<std::uint32_t> nodeOfGrid(size, kNone);
    for (std::uint32_t t = 0; t < k; ++t) nodeOfGrid[gridOf(pins[locations.terminal[t]])] = t;
    std::vector<Point> branchPoints;
    const auto nodeOf = [&](std::size_t g) {
        if (nodeOfGrid[g] == kNone) {
            nodeOfGrid[g] = static_cast<std::uint32_t>(k + branchPoints.size());
            branchPoints.push_back({static_cast<std::int32_t>(xs[g % width]),
                                    static_cast<std::int32_t>(ys[g / width])});
        }
        return nodeOfGrid[g];
    };
    std::vector<Edge> edges;
    for (const auto& [a, b] : gridEdges) edges.push_back({nodeOf(a), nodeOf(b)});
    return assemble(pins, source, locations, std::move(branchPoints), edges);
}

// The spanning-tree heuristic's graph: each node's neighbours in fixed slots
// (kNone where an edge went). Degrees never grow: a new branch point takes a
// node's slot for one neighbour and frees its slot for another.
class SlotGraph {
  public:
    SlotGraph(std::uint32_t locations, const std::vector<Edge>& edges) : start_(locations + 1, 0) {
        for (const Edge& e : edges) {
            ++start_[e.a + 1];
            ++start_[e.b + 1];
        }
        std::partial_sum(start_.begin(), start_.end(), start_.begin());
        slots_.assign(start_.back(), kNone);
        std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
        for (const Edge& e : edges) {
            slots_[fill[e.a]++] = e.b;
            slots_[fill[e.b]++] = e.a;
        }
        locations_ = locations;
    }

    std::uint32_t nodes() const {
        return locations_ + static_cast<std::uint32_t>((slots_.size() - start_.back()) / 3);
    }
    std::uint32_t* begin(std::uint32_t v) {
        return v < locations_ ? &slots_[start_[v]] : &slots_[start_.back() + 3 * (v - locations_)];
    }
    std::uint32_t* end(std::uint32_t v) {
        return v < locations_ ? &slots_[start_[v + 1]]
                              : &slots_[start_.back() + 3 * (v - locations_) + 3];
    }
    std::uint32_t addBranchPoint(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const std::uint32_t z = nodes();
        slots_.insert(slots_.end(), {a, b, c});
        return z;
    }
    void replace(std::uint32_t v, std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t* s = begin(v); s != end(v); ++s) {
            if (*s == from) {
                *s = to;
                return;
            }
        }
    }
    std::vector<Edge> edges() {
        std::vector<Edge> all;
        for (std::uint32_t v = 0; v < nodes(); ++v) {
            for (const std::uint32_t* s = begin(v); s != end(v); ++s) {
                if (*s != kNone && v < *s) all.push_back({v, *s});
            }
        }
        return all;
    }

  private:
    std::uint32_t locations_ = 0;
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> slots_;
};

RoutingTree heuristicTree(Points pins, std::uint32_t source, const Locations& locations) {
    const auto k = static_cast<std::uint32_t>(locations.terminal.size());
    std::vector<Point> points(k);
    for (std::uint32_t t = 0; t < k; ++t) points[t] = pins[locations.terminal[t]];
    SlotGraph graph(k, minimumSpanningTree(points));
    // Pin locations, sorted, so that no branch point is put on one.
    std::vector<Point> taken = points;
    std::sort(taken.begin(), taken.end(),
              [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    const auto isPin = [&](const Point& p) {
        return std::binary_search(
            taken.begin(), taken.end(), p,
            [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    };
    // Passes over every node: join the node and the two neighbours whose
    // edges overlap most at their median point, while that saves length.
    constexpr int kMaxPasses = 8;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool changed = false;
        for (std::uint32_t u = 0; u < graph.nodes(); ++u) {
            std::int64_t bestGain = 0;
            std::uint32_t bestV = kNone;
            std::uint32_t bestW = kNone;
            Point bestAt;
            for (const std::uint32_t* s = graph.begin(u); s != graph.end(u); ++s) {
                if (*s == kNone) continue;
                for (const std::uint32_t* r = s + 1; r != graph.end(u); ++r) {
                    if (*r == kNone) continue;
                    const Point& pu = points[u];
                    const Point& pv = points[*s];
                    const Point& pw = points[*r];
                    const Point at{median(pu.x, pv.x, pw.x), median(pu.y, pv.y, pw.y)};
                    const std::int64_t gain = distance(pu, pv) + distance(pu, pw) -
                                              distance(at, pu) - distance(at, pv) -
                                              distance(at, pw);
                    if (gain <= bestGain || at == pv || at == pw || at == pu || isPin(at)) {
                        continue;
                    }
                    bestGain = gain;
                    bestV = *s;
                    bestW = *r;
                    bestAt = at;
                }
            }
            if (bestV == kNone) continue;
            const std::uint32_t z = graph.addBranchPoint(u, bestV, bestW);
            points.push_back(bestAt);
            graph.replace(u, bestV, z);
            graph.replace(u, bestW, kNone);
            graph.replace(bestV, u, z);
            graph.replace(bestW, u, z);
            changed = true;
        }
        if (!changed) break;
    }
    std::vector<Point> branchPoints(points.begin() + k, points.end());
    // Only the edges go on: the rest is freed before the tree is assembled.
    std::vector<Edge> edges = graph.edges();
    graph = SlotGraph(0, {});
    std::vector<Point>().swap(points);
    std::vector<Point>().swap(taken);
    return assemble(pins, source, locations, std::move(branchPoints), edges);
}

// Borah, Owens and Irwin's edge substitution on the locations, for nets of
// moderate size.
RoutingTree substitutionTree(Points pins, std::uint32_t source, const Locations& locations) {
    const auto k = static_cast<std::uint32_t>(locations.terminal.size());
    std::vector<Point> points(k);
    for (std::uint32_t t = 0; t < k; ++t) points[t] = pins[locations.terminal[t]];
    SubstitutedTree tree = substituteEdges(points);
    std::vector<Point> branchPoints(tree.nodes.begin() + k, tree.nodes.end());
    tree.nodes = {};
    return assemble(pins, source, locations, std::move(branchPoints), tree.edges);
}

// The tree of two pins, or of three at distinct places, without sorting
// them into locations: most nets are these, and the general way cost them
// more than their tree. The same tree as the general way.
std::optional<RoutingTree> fewPinTree(Points pins, std::uint32_t source) {
    const auto n = static_cast<std::uint32_t>(pins.size());
    if (n < 2 || n > 3) return std::nullopt;
    RoutingTree tree;
    if (n == 2) {
        tree.parent = {-1, -1};
        tree.parent[1 - source] = static_cast<std::int32_t>(source);
        return tree;
    }
    const Point &a = pins[0], &b = pins[1], &c = pins[2];
    if (a == b || b == c || a == c) return std::nullopt;
    const Point centre{median(a.x, b.x, c.x), median(a.y, b.y, c.y)};
    const auto s = static_cast<std::int32_t>(source);
    std::uint32_t hub = 0;
    while (hub < 3 && !(pins[hub] == centre)) ++hub;
    if (hub == 3) {
        // Each pin hangs from a branch point at the centre, which hangs from
        // the source.
        tree.parent = {3, 3, 3, s};
        tree.parent[source] = -1;
        tree.branchPoints.push_back(centre);
    } else {
        // A path through the pin at the centre.
        tree.parent.assign(3, static_cast<std::int32_t>(hub));
        tree.parent[source] = -1;
        if (hub != source) tree.parent[hub] = s;
    }
    return tree;
}

}  // namespace

RoutingTree exactSteinerTree(Points pins, std::uint32_t source) {
    if (auto tree = fewPinTree(pins, source)) return std::move(*tree);
    return exactTree(pins, source, locationsOf(pins, source));
}

RoutingTree subsetProgrammeSteinerTree(Points pins, std::uint32_t source) {
    return exactTree(pins, source, locationsOf(pins, source), false);
}

RoutingTree heuristicSteinerTree(Points pins, std::uint32_t source) {
    return heuristicTree(pins, source, locationsOf(pins, source));
}

RoutingTree substitutionSteinerTree(Points pins, std::uint32_t source) {
    return substitutionTree(pins, source, locationsOf(pins, source));
}

RoutingTree steinerTree(Points pins, std::uint32_t source) {
    if (auto tree = fewPinTree(pins, source)) return std::move(*tree);
    const Locations locations = locationsOf(pins, source);
    if (locations.terminal.size() <= kExactSteinerLimit) return exactTree(pins, source, locations);
    if (locations.terminal.size() <= kSubstitutionLimit) {
        return substitutionTree(pins, source, locations);
    }
    return heuristicTree(pins, source, locations);
}
