#include "routing/steiner_arborescence.h"

#include <algorithm>
#include <map>
#include <queue>
#include <tuple>

namespace {

constexpr std::int32_t kNone = -1;

// A subtree's root in a quadrant's frame, where both coordinates are >= 0.
struct Root {
    std::int64_t y;
    std::int32_t node;
};

// A pair of neighbouring roots that may merge, at the distance from the
// source of their meeting point. It is stale once either root has gone.
struct Merge {
    std::int64_t reach;
    std::int64_t leftX;
    std::int32_t left;
    std::int32_t right;
    bool operator<(const Merge& other) const {
        // The farthest first; among equals, the leftmost, for a fixed result.
        return std::tie(reach, other.leftX) < std::tie(other.reach, leftX);
    }
};

class QuadrantSweep {
  public:
    QuadrantSweep(RoutingTree& tree, Point source, int sx, int sy)
        : tree_(tree), source_(source), sx_(sx), sy_(sy) {}

    // Sweeps the pins `members` (indices, with their frame coordinates) and
    // hangs what is left from `sourceNode`.
    void run(std::vector<std::tuple<std::int64_t, std::int64_t, std::int32_t>>& members,
             std::int32_t sourceNode) {
        // The farthest pins first; at one distance, by x.
        std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
            const std::int64_t da = std::get<0>(a) + std::get<1>(a);
            const std::int64_t db = std::get<0>(b) + std::get<1>(b);
            return da != db ? da > db : a < b;
        });
        std::size_t next = 0;
        for (;;) {
            dropStale();
            const bool pinsLeft = next < members.size();
            const std::int64_t arrival =
                pinsLeft ? std::get<0>(members[next]) + std::get<1>(members[next]) : -1;
            // Merges at a pin's own distance wait for the pin: it may be the
            // meeting point, or lie on the way to it.
            if (!merges_.empty() && merges_.top().reach > arrival && merges_.top().reach > 0) {
                const Merge merge = merges_.top();
                merges_.pop();
                join(merge);
            } else if (pinsLeft) {
                const auto [x, y, node] = members[next++];
                arrive(x, y, node);
            } else {
                break;
            }
        }
        for (const auto& [x, root] : roots_) {
            tree_.parent[static_cast<std::size_t>(root.node)] = sourceNode;
        }
    }

  private:
    void dropStale() {
        while (!merges_.empty()) {
            const Merge& top = merges_.top();
            const auto left = roots_.find(top.leftX);
            if (left != roots_.end() && left->second.node == top.left) {
                const auto right = std::next(left);
                if (right != roots_.end() && right->second.node == top.right) return;
            }
            merges_.pop();
        }
    }

    void offer(std::map<std::int64_t, Root>::iterator left) {
        if (left == roots_.end()) return;
        const auto right = std::next(left);
        if (right == roots_.end()) return;
        merges_.push(
            {left->first + right->second.y, left->first, left->second.node, right->second.node});
    }

    // A pin at (x, y): the roots beyond it or at its place, a run in x order
    // starting at its x, hang from it, and it takes their place.
    void arrive(std::int64_t x, std::int64_t y, std::int32_t node) {
        auto at = roots_.lower_bound(x);
        while (at != roots_.end() && at->second.y >= y) {
            tree_.parent[static_cast<std::size_t>(at->second.node)] = node;
            at = roots_.erase(at);
        }
        const auto placed = roots_.emplace_hint(at, x, Root{y, node});
        if (placed != roots_.begin()) offer(std::prev(placed));
        offer(placed);
    }

    // Neighbours a (left) and b meet at (a.x, b.y), a new branch point that
    // takes a's place.
    void join(const Merge& merge) {
        const auto left = roots_.find(merge.leftX);
        const auto right = std::next(left);
        const std::int64_t y = right->second.y;
        const auto branch = static_cast<std::int32_t>(tree_.parent.size());
        tree_.parent.push_back(kNone);
        tree_.branchPoints.push_back({static_cast<std::int32_t>(source_.x + sx_ * merge.leftX),
                                      static_cast<std::int32_t>(source_.y + sy_ * y)});
        tree_.parent[static_cast<std::size_t>(left->second.node)] = branch;
        tree_.parent[static_cast<std::size_t>(right->second.node)] = branch;
        roots_.erase(right);
        left->second = Root{y, branch};
        if (left != roots_.begin()) offer(std::prev(left));
        offer(left);
    }

    RoutingTree& tree_;
    Point source_;
    int sx_;
    int sy_;
    std::map<std::int64_t, Root> roots_;  // by x: their y falls as x grows
    std::priority_queue<Merge> merges_;
};

}  // namespace

RoutingTree steinerArborescence(Points pins, std::uint32_t source) {
    const Point s = pins[source];
    RoutingTree tree;
    tree.parent.assign(pins.size(), kNone);
    std::vector<bool> taken(pins.size(), false);
    taken[source] = true;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int32_t>> members;
    for (const int sx : {1, -1}) {
        for (const int sy : {1, -1}) {
            members.clear();
            for (std::size_t i = 0; i < pins.size(); ++i) {
                const std::int64_t x = sx * (std::int64_t{pins[i].x} - s.x);
                const std::int64_t y = sy * (std::int64_t{pins[i].y} - s.y);
                if (taken[i] || x < 0 || y < 0) continue;
                taken[i] = true;
                members.emplace_back(x, y, static_cast<std::int32_t>(i));
            }
            QuadrantSweep(tree, s, sx, sy).run(members, static_cast<std::int32_t>(source));
        }
    }
    return tree;
}
