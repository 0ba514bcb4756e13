#include "routing/steiner_tree.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>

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

Locations locationsOf(Points pins, std::uint32_t source) {
    std::vector<std::uint32_t> order(pins.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (pins[a].x != pins[b].x) return pins[a].x < pins[b].x;
        if (pins[a].y != pins[b].y) return pins[a].y < pins[b].y;
        return a < b;
    });
    Locations locations;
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

// Turns a tree given by edges between locations (0 .. k-1) and branch points
// (k ..) into the net's tree: every pin at a location hangs from the pin that
// stands for it, the tree is rooted at the source, and branch points that
// join fewer than three edges are spliced out.
RoutingTree assemble(Points pins, std::uint32_t source, const Locations& locations,
                     std::vector<Point> branchPoints, const std::vector<Edge>& locationEdges) {
    const auto n = static_cast<std::uint32_t>(pins.size());
    const auto k = static_cast<std::uint32_t>(locations.terminal.size());
    const auto node = [&](std::uint32_t v) { return v < k ? locations.terminal[v] : n + v - k; };
    std::vector<Edge> edges;
    edges.reserve(locationEdges.size() + n);
    for (const Edge& e : locationEdges) edges.push_back({node(e.a), node(e.b)});
    for (std::uint32_t p = 0; p < n; ++p) {
        const std::uint32_t stand = locations.terminal[locations.locationOf[p]];
        if (stand != p) edges.push_back({stand, p});
    }
    const auto total = static_cast<std::uint32_t>(n + branchPoints.size());
    std::vector<std::uint32_t> order;
    order.reserve(total);
    std::vector<std::int32_t> parent = rootTree(total, edges, source, &order);
    edges.clear();
    edges.shrink_to_fit();

    // Branch points that lead to no pin go, children before parents; then
    // those left with one child are spliced out, their child hanging from the
    // nearest ancestor that stays. Neither makes the tree longer.
    std::vector<std::uint32_t> children(total, 0);
    for (std::uint32_t v = 0; v < total; ++v) {
        if (parent[v] >= 0) ++children[parent[v]];
    }
    std::vector<bool> removed(total, false);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::uint32_t v = *it;
        if (v >= n && children[v] == 0) {
            removed[v] = true;
            --children[parent[v]];
        }
    }
    for (std::uint32_t v = n; v < total; ++v) {
        if (children[v] == 1) removed[v] = true;
    }
    for (const std::uint32_t v : order) {  // parents first, so theirs are final
        if (parent[v] >= 0 && removed[parent[v]]) parent[v] = parent[parent[v]];
    }
    // Renumber the branch points that stay, in their order.
    std::vector<std::int32_t> renumber(total, -1);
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

// Borah, Owens and Irwin's edge substitution, for nets of moderate size:
// starting from the minimum spanning tree, join a node p to the nearest point
// s of another edge's bounding box (splitting that edge at s, which keeps its
// length) and drop the longest edge of the cycle this closes, wherever that
// saves length. Each round finds every node's best such move (quadratic) and
// makes them, the largest saving first, while each still holds. It comes
// within about half a percent of the minimum on nine pins (measured).
class EdgeSubstitution {
  public:
    explicit EdgeSubstitution(std::vector<Point> points) : at_(std::move(points)) {
        next_.resize(at_.size());
        for (const Edge& e : minimumSpanningTree(at_)) link(e.a, e.b);
        taken_ = at_;
        std::sort(taken_.begin(), taken_.end(), less);
    }

    // Rounds of moves while they save length; later rounds than these found
    // almost nothing (measured).
    void run() {
        constexpr int kMaxRounds = 4;
        for (int round = 0; round < kMaxRounds; ++round) {
            findMoves();
            if (moves_.empty()) break;
            std::stable_sort(moves_.begin(), moves_.end(),
                             [](const Move& x, const Move& y) { return x.gain > y.gain; });
            for (const Move& move : moves_) makeIfStillValid(move);
        }
    }

    const std::vector<Point>& points() const { return at_; }
    std::vector<Edge> edges() const {
        std::vector<Edge> all;
        for (std::uint32_t v = 0; v < at_.size(); ++v) {
            for (const std::uint32_t w : next_[v]) {
                if (v < w) all.push_back({v, w});
            }
        }
        return all;
    }

  private:
    struct Move {
        std::int64_t gain;
        std::uint32_t p, a, b;
        Point s;
        Edge drop;  // the longest edge on the path from p to a
    };

    static bool less(const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

    bool linked(std::uint32_t a, std::uint32_t b) const {
        return std::find(next_[a].begin(), next_[a].end(), b) != next_[a].end();
    }
    void unlink(std::uint32_t a, std::uint32_t b) {
        next_[a].erase(std::find(next_[a].begin(), next_[a].end(), b));
        next_[b].erase(std::find(next_[b].begin(), next_[b].end(), a));
    }
    void link(std::uint32_t a, std::uint32_t b) {
        next_[a].push_back(b);
        next_[b].push_back(a);
    }

    // Every node's best move in the tree as it stands. The tree is numbered
    // in preorder from node 0, so that a subtree is a run of numbers and a
    // parent comes before its children; then the length of the longest edge
    // on the path between any two nodes fills a table, row by row, and each
    // node's moves are a flat loop over the edges instead of a walk.
    void findMoves() {
        moves_.clear();
        const auto nodes = static_cast<std::uint32_t>(at_.size());
        if (nodes < 3) return;
        numberInPreorder();
        // Row v, for the nodes before it (none in its subtree), is its edge
        // up and its parent's row; the rest of the row by symmetry.
        longest_.assign(std::size_t{nodes} * nodes, -1);
        for (std::uint32_t v = 1; v < nodes; ++v) {
            const std::int64_t up = numbered_[v].length;
            std::int64_t* row = &longest_[std::size_t{v} * nodes];
            const std::int64_t* parentRow = &longest_[std::size_t{numbered_[v].parent} * nodes];
            for (std::uint32_t x = 0; x < v; ++x) row[x] = std::max(up, parentRow[x]);
            for (std::uint32_t x = 0; x < v; ++x) longest_[std::size_t{x} * nodes + v] = row[x];
        }
        for (std::uint32_t p = 0; p < nodes; ++p) {
            const Move best = bestMoveFrom(p);
            if (best.gain > 0) moves_.push_back(best);
        }
    }

    // Numbers the tree in preorder from node 0: `original_[i]` is the node
    // numbered i, `number_` the inverse, and `numbered_[i]` what the search
    // reads of it.
    void numberInPreorder() {
        const auto nodes = static_cast<std::uint32_t>(at_.size());
        original_.clear();
        number_.assign(nodes, 0);
        numbered_.assign(nodes, {});
        std::vector<std::pair<std::uint32_t, std::uint32_t>>& stack = preorderStack_;
        stack.assign(1, {0, 0});
        while (!stack.empty()) {
            const auto [v, from] = stack.back();
            stack.pop_back();
            const auto i = static_cast<std::uint32_t>(original_.size());
            number_[v] = i;
            original_.push_back(v);
            if (i != 0) {
                const Point& a = at_[v];
                const Point& b = at_[from];
                numbered_[i] = {number_[from],      1,
                                std::min(a.x, b.x), std::max(a.x, b.x),
                                std::min(a.y, b.y), std::max(a.y, b.y),
                                distance(a, b)};
            }
            for (const std::uint32_t w : next_[v]) {
                if (i == 0 || w != from) stack.push_back({w, v});
            }
        }
        numbered_[0].size = 1;
        for (std::uint32_t i = nodes; i-- > 1;)
            numbered_[numbered_[i].parent].size += numbered_[i].size;
    }

    // The largest gain, of the smallest b among equal ones, over the edges
    // (a, b), a not p and b beyond a, whose point s is not on a pin. Each
    // edge is a node c and its parent: a is c where p is in c's subtree, else
    // the parent. Only a gain worth a look leaves the loop's straight path.
    Move bestMoveFrom(std::uint32_t original) {
        Move best{0, 0, 0, 0, {}, {}};
        const auto nodes = static_cast<std::uint32_t>(at_.size());
        const std::uint32_t p = number_[original];
        const std::int64_t fx = at_[original].x;
        const std::int64_t fy = at_[original].y;
        const std::int64_t* longestFromP = &longest_[std::size_t{p} * nodes];
        std::int64_t worthALook = 1;  // gains below this can't be the best
        for (std::uint32_t c = 1; c < nodes; ++c) {
            const Numbered& box = numbered_[c];
            const bool pBelow = p - c < box.size;  // c <= p < c + size, unsigned
            const std::uint32_t a = pBelow ? c : box.parent;
            const std::int64_t toBox =
                std::max<std::int64_t>(box.lox - fx, 0) + std::max<std::int64_t>(fx - box.hix, 0) +
                std::max<std::int64_t>(box.loy - fy, 0) + std::max<std::int64_t>(fy - box.hiy, 0);
            const std::int64_t gain = longestFromP[a] - toBox;
            if (gain < worthALook || a == p) [[likely]]
                continue;
            const std::uint32_t originalA = original_[a];
            const std::uint32_t originalB = original_[pBelow ? box.parent : c];
            if (gain == best.gain && originalB > best.b) continue;
            const Point s{
                static_cast<std::int32_t>(std::clamp<std::int64_t>(fx, box.lox, box.hix)),
                static_cast<std::int32_t>(std::clamp<std::int64_t>(fy, box.loy, box.hiy))};
            if (!(s == at_[originalA]) && !(s == at_[originalB]) && !(s == at_[original]) &&
                std::binary_search(taken_.begin(), taken_.end(), s, less)) {
                continue;  // a branch point never sits on a pin
            }
            best = {gain, original, originalA, originalB, s, {}};
            best.drop = longestEdgeBetween(p, a);
            worthALook = gain;
        }
        return best;
    }

    // The longest edge on the path from p to a, the one nearest p of equal
    // ones, in original numbers.
    Edge longestEdgeBetween(std::uint32_t p, std::uint32_t a) {
        // Up from both ends to where they meet: a higher number is never the
        // other's ancestor. Edges are named by their lower end.
        std::vector<std::uint32_t>& fromA = pathStack_;
        fromA.clear();
        std::int64_t longest = -1;
        std::uint32_t longestEdge = 0;
        std::uint32_t x = p;
        std::uint32_t y = a;
        while (x != y) {
            if (x > y) {
                if (numbered_[x].length > longest) {
                    longest = numbered_[x].length;
                    longestEdge = x;
                }
                x = numbered_[x].parent;
            } else {
                fromA.push_back(y);
                y = numbered_[y].parent;
            }
        }
        // The p side's edges are met in order from p, and all are nearer p
        // than the a side's, which are met from a: those go in reverse.
        for (auto it = fromA.rbegin(); it != fromA.rend(); ++it) {
            if (numbered_[*it].length > longest) {
                longest = numbered_[*it].length;
                longestEdge = *it;
            }
        }
        return {original_[numbered_[longestEdge].parent], original_[longestEdge]};
    }

    // Makes the move if both its edges are still there, the dropped one on
    // the path from p to a and b beyond a, so that the tree stays whole.
    void makeIfStillValid(const Move& move) {
        if (!linked(move.a, move.b) || !linked(move.drop.a, move.drop.b)) return;
        if (!walkUntil(move.p, move.a, move.b)) return;
        bool onPath = false;
        for (std::uint32_t v = move.a; v != move.p && !onPath; v = up_[v]) {
            onPath = (v == move.drop.a && up_[v] == move.drop.b) ||
                     (v == move.drop.b && up_[v] == move.drop.a);
        }
        if (!onPath || up_[move.b] != move.a) return;
        unlink(move.drop.a, move.drop.b);
        std::uint32_t joint;
        if (move.s == at_[move.a]) {
            joint = move.a;
        } else if (move.s == at_[move.b]) {
            joint = move.b;
        } else {
            joint = move.s == at_[move.p] ? move.p : static_cast<std::uint32_t>(at_.size());
            if (joint == at_.size()) {
                at_.push_back(move.s);
                next_.emplace_back();
            }
            if (linked(move.a, move.b)) unlink(move.a, move.b);
            link(move.a, joint);
            link(joint, move.b);
        }
        if (joint != move.p) link(move.p, joint);
    }

    // Walks the tree from p, setting `up_`, until both a and b are reached;
    // false if they are not (a walk of the whole tree).
    bool walkUntil(std::uint32_t p, std::uint32_t a, std::uint32_t b) {
        stack_.resize(at_.size());
        up_.resize(at_.size());
        std::uint32_t queued = 1;
        stack_[0] = p;
        up_[p] = p;
        int found = (a == p) + (b == p);
        for (std::uint32_t i = 0; i < queued && found < 2; ++i) {
            const std::uint32_t v = stack_[i];
            for (const std::uint32_t w : next_[v]) {
                if (w == up_[v]) continue;
                up_[w] = v;
                stack_[queued++] = w;
                found += (w == a) + (w == b);
            }
        }
        return found == 2;
    }

    std::vector<Point> at_;
    std::vector<std::vector<std::uint32_t>> next_;
    std::vector<Point> taken_;  // the pins, sorted
    std::vector<Move> moves_;
    // The tree in preorder, for one round's search (see numberInPreorder).
    struct Numbered {
        std::uint32_t parent;
        std::uint32_t size;               // of its subtree
        std::int32_t lox, hix, loy, hiy;  // the bounding box of its edge up
        std::int64_t length;              // of its edge up
    };
    std::vector<std::uint32_t> original_, number_, pathStack_;
    std::vector<Numbered> numbered_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> preorderStack_;
    std::vector<std::int64_t> longest_;      // between numbers i and j at i * nodes + j
    std::vector<std::uint32_t> stack_, up_;  // for the walks that check a move
};

RoutingTree substitutionTree(Points pins, std::uint32_t source, const Locations& locations) {
    const auto k = static_cast<std::uint32_t>(locations.terminal.size());
    std::vector<Point> points(k);
    for (std::uint32_t t = 0; t < k; ++t) points[t] = pins[locations.terminal[t]];
    EdgeSubstitution substitution(std::move(points));
    substitution.run();
    const std::vector<Edge> edges = substitution.edges();
    const std::vector<Point>& at = substitution.points();
    std::vector<Point> branchPoints(at.begin() + k, at.end());
    return assemble(pins, source, locations, std::move(branchPoints), edges);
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
