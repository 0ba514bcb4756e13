#include "routing/shallow_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "routing/prim_dijkstra.h"
#include "routing/spanning_tree.h"
#include "routing/steiner_arborescence.h"
#include "routing/steiner_tree.h"

namespace {

constexpr std::int32_t kNone = -1;

std::uint64_t keyOf(const Point& p) {
    return (std::uint64_t{static_cast<std::uint32_t>(p.x)} << 32) | static_cast<std::uint32_t>(p.y);
}

struct Box {
    std::int32_t xlo, ylo, xhi, yhi;
};

Box boxOf(const Point& a, const Point& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Point clampInto(const Point& p, const Box& box) {
    return {std::clamp(p.x, box.xlo, box.xhi), std::clamp(p.y, box.ylo, box.yhi)};
}

// Nodes up to this many are all looked at for each pin hung again; beyond,
// those near the pin, found in a grid, so that a large net is not quadratic.
constexpr std::size_t kFullSearchNodes = 256;
// Where no node near a pin qualifies (pins at one distance from the source,
// none on another's way), the search stops after about this many nodes, or
// this many rings of cells, and takes the best found, the source at worst:
// each pin costs a bounded time.
constexpr std::size_t kSearchedNodes = 1024;
constexpr std::int64_t kSearchedRings = 32;
// A large net's repair moves subtrees, whose paths then change: it may
// update this many paths per node of the net, and gives up beyond.
constexpr std::int64_t kPathUpdatesPerNode = 64;

// The nodes of a large net in square cells, about two a cell, looked up ring
// by ring around a point.
class NodeGrid {
  public:
    void build(const std::vector<Point>& positions) {
        Box box{positions[0].x, positions[0].y, positions[0].x, positions[0].y};
        for (const Point& p : positions) {
            box = {std::min(box.xlo, p.x), std::min(box.ylo, p.y), std::max(box.xhi, p.x),
                   std::max(box.yhi, p.y)};
        }
        origin_ = {box.xlo, box.ylo};
        const std::int64_t width = std::int64_t{box.xhi} - box.xlo + 1;
        const std::int64_t height = std::int64_t{box.yhi} - box.ylo + 1;
        const auto cells = static_cast<std::int64_t>(positions.size() / 2 + 1);
        // Square cells, about `cells` of them over the box.
        double side = std::sqrt(double(width) * double(height) / double(cells));
        side = std::max(side, std::max(double(width), double(height)) / 4096.0);
        cellSize_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(side));
        columns_ = width / cellSize_ + 1;
        rows_ = height / cellSize_ + 1;
        cells_.assign(static_cast<std::size_t>(columns_ * rows_), {});
        for (std::size_t i = 0; i < positions.size(); ++i) add(i, positions[i]);
        active_ = true;
    }
    bool active() const { return active_; }
    std::int64_t cellSize() const { return cellSize_; }
    std::int64_t span() const { return std::max(columns_, rows_); }

    std::pair<std::int64_t, std::int64_t> cellOf(const Point& p) const {
        return {
            std::clamp<std::int64_t>((std::int64_t{p.x} - origin_.x) / cellSize_, 0, columns_ - 1),
            std::clamp<std::int64_t>((std::int64_t{p.y} - origin_.y) / cellSize_, 0, rows_ - 1)};
    }
    void add(std::size_t node, const Point& p) {
        const auto [x, y] = cellOf(p);
        cells_[static_cast<std::size_t>(y * columns_ + x)].push_back(node);
    }
    // Calls visit(node) for the nodes in the cells at Chebyshev distance
    // `ring` from cell (cx, cy).
    template <class Visit>
    void forRing(std::int64_t cx, std::int64_t cy, std::int64_t ring, Visit visit) const {
        for (std::int64_t y = cy - ring; y <= cy + ring; ++y) {
            if (y < 0 || y >= rows_) continue;
            const bool edgeRow = y == cy - ring || y == cy + ring;
            for (std::int64_t x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                if (x >= 0 && x < columns_) {
                    for (const std::size_t node :
                         cells_[static_cast<std::size_t>(y * columns_ + x)])
                        visit(node);
                }
                if (ring == 0) break;
            }
        }
    }

  private:
    Point origin_;
    std::int64_t cellSize_ = 1;
    std::int64_t columns_ = 1;
    std::int64_t rows_ = 1;
    std::vector<std::vector<std::size_t>> cells_;
    bool active_ = false;
};

// A tree being reshaped: pins, then branch points, some of them removed.
class Reshaping {
  public:
    Reshaping(Points pins, const RoutingTree& tree, std::uint32_t source)
        : pins_(pins.size()), source_(source) {
        position_.assign(pins.begin(), pins.end());
        position_.insert(position_.end(), tree.branchPoints.begin(), tree.branchPoints.end());
        parent_ = tree.parent;
        dead_.assign(position_.size(), false);
        children_.assign(position_.size(), {});
        slot_.assign(position_.size(), 0);
        for (std::size_t i = 0; i < parent_.size(); ++i) {
            if (parent_[i] != kNone) link(i, static_cast<std::size_t>(parent_[i]));
        }
        for (const Point& p : pins) pinPlaces_.insert(keyOf(p));
        path_.assign(position_.size(), 0);
        updatePaths(source);
    }

    // Hangs again, top down, every pin beyond its bound. A large net whose
    // subtrees move so often that updating their paths would take more than
    // a time linear in the net gives up (false): the caller has other trees
    // that meet the bound.
    bool repair(Epsilon epsilon) {
        std::vector<std::size_t> order;
        std::vector<std::size_t> stack = {source_};
        while (!stack.empty()) {
            const std::size_t v = stack.back();
            stack.pop_back();
            order.push_back(v);
            for (const std::size_t c : children_[v]) stack.push_back(c);
        }
        // Decided once: branch points added by the repair go into the grid.
        if (position_.size() > kFullSearchNodes) {
            grid_.build(position_);
            pathUpdates_ = kPathUpdatesPerNode * position_.size();
        }
        for (const std::size_t v : order) {
            if (v >= pins_ || v == source_) continue;
            const std::int64_t bound =
                shallowPathBound(distance(position_[source_], position_[v]), epsilon);
            if (path_[v] > bound) rehang(v, bound);
            if (pathUpdates_ < 0) return false;
        }
        return true;
    }

    RoutingTree result() const {
        RoutingTree tree;
        std::vector<std::int32_t> number(position_.size(), kNone);
        for (std::size_t i = 0; i < pins_; ++i) number[i] = static_cast<std::int32_t>(i);
        std::int32_t next = static_cast<std::int32_t>(pins_);
        for (std::size_t i = pins_; i < position_.size(); ++i) {
            if (dead_[i]) continue;
            number[i] = next++;
            tree.branchPoints.push_back(position_[i]);
        }
        tree.parent.assign(static_cast<std::size_t>(next), kNone);
        for (std::size_t i = 0; i < position_.size(); ++i) {
            if (dead_[i] || parent_[i] == kNone) continue;
            tree.parent[static_cast<std::size_t>(number[i])] =
                number[static_cast<std::size_t>(parent_[i])];
        }
        return tree;
    }

  private:
    struct Choice {
        std::int64_t cost = std::numeric_limits<std::int64_t>::max();
        std::int64_t path = 0;
        std::size_t node = 0;  // the node to hang from, or the lower end of the edge
        bool onEdge = false;
        Point point;
    };

    void offer(Choice& best, const Choice& candidate) const {
        if (candidate.cost < best.cost ||
            (candidate.cost == best.cost && candidate.path < best.path)) {
            best = candidate;
        }
    }

    void updatePaths(std::size_t from) {
        std::vector<std::size_t> stack = {from};
        while (!stack.empty()) {
            const std::size_t u = stack.back();
            stack.pop_back();
            --pathUpdates_;
            path_[u] =
                parent_[u] == kNone
                    ? 0
                    : path_[static_cast<std::size_t>(parent_[u])] +
                          distance(position_[static_cast<std::size_t>(parent_[u])], position_[u]);
            for (const std::size_t c : children_[u]) stack.push_back(c);
        }
    }

    // A child leaves its parent's list in constant time (the source of a
    // large net has thousands): the last child takes its place.
    void unlink(std::size_t child) {
        auto& siblings = children_[static_cast<std::size_t>(parent_[child])];
        const std::size_t at = slot_[child];
        siblings[at] = siblings.back();
        slot_[siblings[at]] = at;
        siblings.pop_back();
    }

    void link(std::size_t child, std::size_t parent) {
        parent_[child] = static_cast<std::int32_t>(parent);
        slot_[child] = children_[parent].size();
        children_[parent].push_back(child);
    }

    // Where `v`, cut off with its subtree, costs least wire within `bound`:
    // every node and edge of a small net, those near `v` in a large one.
    Choice bestPlaceFor(std::size_t v, std::int64_t bound) {
        Choice best;
        if (!grid_.active()) {
            for (std::size_t u = 0; u < position_.size(); ++u) consider(u, v, bound, best);
            return best;
        }
        consider(source_, v, bound, best);  // always within bound: the search ends
        const auto [cx, cy] = grid_.cellOf(position_[v]);
        std::size_t looked = 0;
        for (std::int64_t ring = 0;; ++ring) {
            // Nodes beyond this ring lie farther than (ring - 1) cells from v.
            if (ring > 1 && (ring - 1) * grid_.cellSize() > best.cost) break;
            if (ring > grid_.span() || ring > kSearchedRings || looked > kSearchedNodes) break;
            grid_.forRing(cx, cy, ring, [&](std::size_t u) {
                ++looked;
                consider(u, v, bound, best);
            });
        }
        return best;
    }

    // Offers node u, and a point of the edge from its parent down to it.
    void consider(std::size_t u, std::size_t v, std::int64_t bound, Choice& best) {
        const Point& p = position_[v];
        // No node below v qualifies: its path is at least v's, which is over
        // v's bound, and so is every point of the edge above it.
        if (dead_[u] || u == v) return;
        const std::int64_t toU = distance(position_[u], p);
        if (path_[u] + toU <= bound) offer(best, {toU, path_[u] + toU, u, false, position_[u]});
        if (parent_[u] == kNone) return;
        // A point of the edge from u's parent a down to u.
        const std::size_t a = static_cast<std::size_t>(parent_[u]);
        const Box box = boxOf(position_[a], position_[u]);
        Point w = clampInto(p, box);
        std::int64_t path = path_[a] + distance(position_[a], w) + distance(w, p);
        if (path > bound) {
            if (path_[a] + distance(position_[a], p) > bound) return;
            // Toward p from a: then the path to p is a shortest one via a.
            const Box toward = boxOf(position_[a], p);
            w = clampInto(p, {std::max(box.xlo, toward.xlo), std::max(box.ylo, toward.ylo),
                              std::min(box.xhi, toward.xhi), std::min(box.yhi, toward.yhi)});
            path = path_[a] + distance(position_[a], p);
        }
        if (w == position_[a] || w == position_[u]) return;  // offered as a node
        // A branch point never sits on a pin, other than the one hung.
        if (!(w == p) && pinPlaces_.count(keyOf(w)) != 0) return;
        offer(best, {distance(w, p), path, u, true, w});
    }

    void rehang(std::size_t v, std::int64_t bound) {
        const Choice choice = bestPlaceFor(v, bound);
        const std::size_t oldParent = static_cast<std::size_t>(parent_[v]);
        unlink(v);
        if (!choice.onEdge) {
            link(v, choice.node);
        } else {
            const std::size_t u = choice.node;
            const std::size_t a = static_cast<std::size_t>(parent_[u]);
            unlink(u);
            if (choice.point == position_[v]) {  // v lies on the edge: it takes it in
                link(v, a);
                link(u, v);
            } else {
                const std::size_t branch = position_.size();
                position_.push_back(choice.point);
                parent_.push_back(kNone);
                dead_.push_back(false);
                children_.emplace_back();
                slot_.push_back(0);
                path_.push_back(0);
                if (grid_.active()) grid_.add(branch, choice.point);
                link(branch, a);
                link(u, branch);
                link(v, branch);
                path_[branch] = path_[a] + distance(position_[a], choice.point);
            }
        }
        updatePaths(v);
        dissolve(oldParent);
    }

    // A branch point left with fewer than three edges goes; its one child,
    // if any, hangs from its parent, which shortens that child's paths.
    void dissolve(std::size_t q) {
        while (q >= pins_ && !dead_[q]) {
            if (children_[q].size() >= 2) return;
            const std::size_t above = static_cast<std::size_t>(parent_[q]);
            unlink(q);
            dead_[q] = true;
            if (children_[q].size() == 1) {
                const std::size_t child = children_[q][0];
                children_[q].clear();
                link(child, above);
                updatePaths(child);
                return;
            }
            q = above;
        }
    }

    std::size_t pins_;
    std::size_t source_;
    std::vector<Point> position_;
    std::vector<std::int32_t> parent_;
    std::vector<bool> dead_;
    std::vector<std::vector<std::size_t>> children_;
    std::vector<std::size_t> slot_;  // each node's place in its parent's list
    std::vector<std::int64_t> path_;
    std::unordered_set<std::uint64_t> pinPlaces_;
    NodeGrid grid_;
    // Path updates left to a large net's repair; small nets have no limit.
    std::int64_t pathUpdates_ = std::numeric_limits<std::int64_t>::max();
};

// Whether every branch point joins three edges or more and none sits on a pin.
bool wellFormed(Points pins, const RoutingTree& tree) {
    std::vector<int> degree(tree.parent.size(), 0);
    for (std::size_t i = 0; i < tree.parent.size(); ++i) {
        if (tree.parent[i] == kNone) continue;
        ++degree[i];
        ++degree[static_cast<std::size_t>(tree.parent[i])];
    }
    std::unordered_set<std::uint64_t> places;
    for (const Point& p : pins) places.insert(keyOf(p));
    for (std::size_t b = 0; b < tree.branchPoints.size(); ++b) {
        if (degree[pins.size() + b] < 3 || places.count(keyOf(tree.branchPoints[b])) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool meetsShallowBound(Points pins, const RoutingTree& tree, std::uint32_t source,
                       Epsilon epsilon) {
    const std::size_t n = tree.parent.size();
    const auto at = [&](std::size_t i) {
        return i < pins.size() ? pins[i] : tree.branchPoints[i - pins.size()];
    };
    std::vector<std::int64_t> path(n, -1);
    path[source] = 0;
    // Each node's path from its ancestors, memoised; a cycle never ends a walk.
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t u = i;
        chain.clear();
        while (path[u] < 0) {
            if (tree.parent[u] == kNone || chain.size() > n) return false;
            chain.push_back(u);
            u = static_cast<std::size_t>(tree.parent[u]);
        }
        for (std::size_t k = chain.size(); k-- > 0;) {
            const std::size_t c = chain[k];
            path[c] = path[static_cast<std::size_t>(tree.parent[c])] +
                      distance(at(static_cast<std::size_t>(tree.parent[c])), at(c));
        }
    }
    for (std::size_t i = 0; i < pins.size(); ++i) {
        if (path[i] > shallowPathBound(distance(pins[source], pins[i]), epsilon)) return false;
    }
    return true;
}

RoutingTree shallowTree(Points pins, std::uint32_t source, Epsilon epsilon) {
    RoutingTree best = steinerTree(pins, source);
    if (meetsShallowBound(pins, best, source, epsilon)) return best;
    Reshaping reshaping(pins, best, source);
    const bool repaired = reshaping.repair(epsilon);
    // The arborescence always meets the bound: it is the tree to beat when
    // the repair gave up.
    best = repaired ? reshaping.result() : steinerArborescence(pins, source);
    std::int64_t bestLength = wirelength(pins, best);
    const auto compete = [&](RoutingTree candidate) {
        const std::int64_t length = wirelength(pins, candidate);
        if (length < bestLength && wellFormed(pins, candidate) &&
            meetsShallowBound(pins, candidate, source, epsilon)) {
            best = std::move(candidate);
            bestLength = length;
        }
    };
    if (repaired) compete(steinerArborescence(pins, source));
    // The other kinds of tree, where one of them meets the bound with less wire.
    compete(starTree(pins, source));
    compete({spanningTreeParents(pins, source), {}});
    for (const Alpha alpha : {Alpha{1, 2}, Alpha{1, 1}}) {
        compete({pins.size() <= kShallowDenseCandidateLimit
                     ? primDijkstraTree(pins, source, alpha)
                     : sparsePrimDijkstraTree(pins, source, alpha),
                 {}});
    }
    return best;
}
