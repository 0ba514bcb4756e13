#include "routing/edge_substitution.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Starting from the minimum spanning tree, join a node p to the nearest point
// s of another edge's bounding box (splitting that edge at s, which keeps its
// length) and drop the longest edge of the cycle this closes, wherever that
// saves length. Each round finds every node's best such move (quadratic) and
// makes them, the largest saving first, while each still holds. It comes
// within about half a percent of the minimum on nine pins (measured).
//
// The search works in lengths of type Int, measured from the least corner of
// the points' box: 32 bits where the box's half perimeter allows, in which
// the compiler turns its loops into vector operations.
template <class Int>
class EdgeSubstitution {
  public:
    // Starts on these points' minimum spanning tree; `least` is their box's
    // least corner, which stays so as every branch point lies in the box.
    // One object serves the nets of one thread in turn, its arrays keeping
    // their room: allocating them for each net took an eighth of the time of
    // a net (measured).
    void start(const std::vector<Point>& points, Point least) {
        at_ = points;
        least_ = least;
        next_.resize(at_.size());
        for (auto& neighbours : next_) neighbours.clear();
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

    SubstitutedTree result() const {
        std::vector<Edge> edges;
        for (std::uint32_t v = 0; v < at_.size(); ++v) {
            for (const std::uint32_t w : next_[v]) {
                if (v < w) edges.push_back({v, w});
            }
        }
        return {at_, std::move(edges)};
    }

  private:
    struct Move {
        std::int64_t gain;
        std::uint32_t p, a, b;
        Point s;
        Edge drop;  // the longest edge on the path from p to a
    };

    // Below every gain, and a length's maximum with it is the length.
    static constexpr Int kNoMove = std::numeric_limits<Int>::min() / 2;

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
    // parent comes before its children; every node's gains then come from
    // one table row and the edges' boxes, side by side.
    void findMoves() {
        moves_.clear();
        const auto nodes = static_cast<std::uint32_t>(at_.size());
        if (nodes < 3) return;
        numberInPreorder();
        fillToward();
        for (std::uint32_t p = 0; p < nodes; ++p) {
            const Move best = bestMoveFrom(p);
            if (best.gain > 0) moves_.push_back(best);
        }
    }

    // Numbers the tree in preorder from node 0: `original_[i]` is the node
    // numbered i and `number_` the inverse; each number's parent, subtree
    // size, and the length and bounding box of its edge up.
    void numberInPreorder() {
        const auto nodes = static_cast<std::uint32_t>(at_.size());
        original_.clear();
        number_.assign(nodes, 0);
        parent_.assign(nodes, 0);
        size_.assign(nodes, 1);
        length_.assign(nodes, 0);
        lox_.assign(nodes, 0);
        hix_.assign(nodes, 0);
        loy_.assign(nodes, 0);
        hiy_.assign(nodes, 0);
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
                parent_[i] = number_[from];
                length_[i] = static_cast<Int>(distance(a, b));
                lox_[i] = relative(std::min(a.x, b.x), least_.x);
                hix_[i] = relative(std::max(a.x, b.x), least_.x);
                loy_[i] = relative(std::min(a.y, b.y), least_.y);
                hiy_[i] = relative(std::max(a.y, b.y), least_.y);
            }
            for (const std::uint32_t w : next_[v]) {
                if (i == 0 || w != from) stack.push_back({w, v});
            }
        }
        for (std::uint32_t i = nodes; i-- > 1;) size_[parent_[i]] += size_[i];
    }

    static Int relative(std::int32_t value, std::int32_t least) {
        return static_cast<Int>(std::int64_t{value} - least);
    }

    // toward_[v * nodes + c]: the length of the longest edge on the path
    // from v to the end of c's edge nearer v (c itself where v is in c's
    // subtree, else c's parent), or kNoMove where that end is v. Row v is
    // its parent's row with v's edge added, but in v's subtree, where it
    // grows down from v.
    void fillToward() {
        const auto nodes = static_cast<std::uint32_t>(at_.size());
        toward_.resize(std::size_t{nodes} * nodes);
        for (std::uint32_t v = 0; v < nodes; ++v) {
            Int* row = &toward_[std::size_t{v} * nodes];
            const std::uint32_t end = v + size_[v];
            if (v != 0) {
                const Int* parentRow = &toward_[std::size_t{parent_[v]} * nodes];
                const Int up = length_[v];
                for (std::uint32_t c = 1; c < v; ++c) row[c] = std::max(up, parentRow[c]);
                for (std::uint32_t c = end; c < nodes; ++c) row[c] = std::max(up, parentRow[c]);
            }
            row[v] = kNoMove;
            for (std::uint32_t c = v + 1; c < end; ++c) {
                const std::uint32_t above = parent_[c];
                row[c] = above == v ? kNoMove : std::max(row[above], length_[above]);
            }
        }
    }

    // The largest gain, of the smallest b among equal ones, over the edges
    // (a, b), a not p and b beyond a, whose point s is not on a pin. Each
    // edge is a node c and its parent; the gains of all come first, in one
    // straight loop, and only where one is worth it are they looked at.
    Move bestMoveFrom(std::uint32_t original) {
        Move best{0, 0, 0, 0, {}, {}};
        const auto nodes = static_cast<std::uint32_t>(at_.size());
        const std::uint32_t p = number_[original];
        const Int fx = relative(at_[original].x, least_.x);
        const Int fy = relative(at_[original].y, least_.y);
        const Int* toward = &toward_[std::size_t{p} * nodes];
        gain_.resize(nodes);
        Int* gain = gain_.data();
        Int most = kNoMove;
        for (std::uint32_t c = 1; c < nodes; ++c) {
            const Int toBox = std::max<Int>(lox_[c] - fx, 0) + std::max<Int>(fx - hix_[c], 0) +
                              std::max<Int>(loy_[c] - fy, 0) + std::max<Int>(fy - hiy_[c], 0);
            gain[c] = toward[c] - toBox;
            most = std::max(most, gain[c]);
        }
        if (most <= 0) return best;
        Int worthALook = 1;  // gains below this can't be the best
        for (std::uint32_t c = 1; c < nodes; ++c) {
            if (gain[c] < worthALook) continue;
            const bool pBelow = p - c < size_[c];  // c <= p < c + size, unsigned
            const std::uint32_t a = pBelow ? c : parent_[c];
            const std::uint32_t originalA = original_[a];
            const std::uint32_t originalB = original_[pBelow ? parent_[c] : c];
            if (gain[c] == best.gain && originalB > best.b) continue;
            const Point& from = at_[original];
            const Point& pa = at_[originalA];
            const Point& pb = at_[originalB];
            const Point s{std::clamp(from.x, std::min(pa.x, pb.x), std::max(pa.x, pb.x)),
                          std::clamp(from.y, std::min(pa.y, pb.y), std::max(pa.y, pb.y))};
            if (!(s == pa) && !(s == pb) && !(s == from) &&
                std::binary_search(taken_.begin(), taken_.end(), s, less)) {
                continue;  // a branch point never sits on a pin
            }
            best = {gain[c], original, originalA, originalB, s, longestEdgeBetween(p, a)};
            worthALook = gain[c];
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
        Int longest = -1;
        std::uint32_t longestEdge = 0;
        std::uint32_t x = p;
        std::uint32_t y = a;
        while (x != y) {
            if (x > y) {
                if (length_[x] > longest) {
                    longest = length_[x];
                    longestEdge = x;
                }
                x = parent_[x];
            } else {
                fromA.push_back(y);
                y = parent_[y];
            }
        }
        // The p side's edges are met in order from p, and all are nearer p
        // than the a side's, which are met from a: those go in reverse.
        for (auto it = fromA.rbegin(); it != fromA.rend(); ++it) {
            if (length_[*it] > longest) {
                longest = length_[*it];
                longestEdge = *it;
            }
        }
        return {original_[parent_[longestEdge]], original_[longestEdge]};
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
    Point least_;
    std::vector<Move> moves_;
    // The tree in preorder, for one round's search (see numberInPreorder),
    // each array indexed by number.
    std::vector<std::uint32_t> original_, number_, parent_, size_, pathStack_;
    std::vector<Int> length_, lox_, hix_, loy_, hiy_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> preorderStack_;
    std::vector<Int> toward_;                // see fillToward
    std::vector<Int> gain_;                  // of each number's edge, in one node's search
    std::vector<std::uint32_t> stack_, up_;  // for the walks that check a move
};

}  // namespace

SubstitutedTree substituteEdges(const std::vector<Point>& points) {
    const Extent extent = extentOf(points);
    const auto substitute = [&](auto& substitution) {
        substitution.start(points, extent.least);
        substitution.run();
        return substitution.result();
    };
    // Every length, gain and distance to a box is at most the half
    // perimeter; 32 bits hold them and kNoMove apart below 2^30.
    if (extent.halfPerimeter < (std::int64_t{1} << 30)) {
        thread_local EdgeSubstitution<std::int32_t> narrow;
        return substitute(narrow);
    }
    thread_local EdgeSubstitution<std::int64_t> wide;
    return substitute(wide);
}
