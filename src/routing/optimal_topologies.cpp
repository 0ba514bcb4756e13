#include "routing/optimal_topologies.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// A length as a vector over the gaps, one byte per gap: at most 8 column
// gaps and 8 row gaps. Sixteen bytes, compared in one vector operation.
typedef std::uint8_t GapVector __attribute__((vector_size(16)));

bool atMost(GapVector a, GapVector b) {
    const GapVector greater = a > b;
    std::uint64_t halves[2];
    std::memcpy(halves, &greater, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

GapVector unit(unsigned gap) {
    GapVector v = {};
    v[gap] = 1;
    return v;
}

// How a value of the programme came about, so that its tree can be walked back.
struct Entry {
    GapVector length;
    enum class Kind : std::uint8_t { pin, merge, step } kind;
    std::uint16_t part = 0;    // merge: the subset of one side
    std::uint32_t first = 0;   // merge: the entry of `part`; step: the entry stepped from
    std::uint32_t second = 0;  // merge: the entry of the rest
    GridNode from = 0;         // step: the unit edge taken
    GridNode to = 0;
};

class ParetoProgramme {
  public:
    explicit ParetoProgramme(std::span<const std::uint8_t> rows)
        : n_(static_cast<unsigned>(rows.size())),
          points_(n_ * n_),
          subsets_(1u << (n_ - 1)),
          pools_(subsets_),
          sets_(std::size_t{subsets_} * points_) {
        if (n_ < 2 || n_ > 9) throw std::invalid_argument("optimalTopologies: 2 to 9 pins");
        for (unsigned i = 0; i < n_; ++i) pinAt_.push_back(rows[i] * n_ + i);
        for (unsigned subset = 1; subset < subsets_; ++subset) solve(subset);
    }

    std::vector<GridTree> trees() {
        const unsigned all = subsets_ - 1;
        std::vector<GridTree> result;
        for (const std::uint32_t index : set(all, pinAt_[0])) {
            std::vector<std::pair<unsigned, unsigned>> units;
            walkBack(all, index, units);
            result.push_back(compact(units));
        }
        return result;
    }

  private:
    std::vector<std::uint32_t>& set(unsigned subset, unsigned point) {
        return sets_[std::size_t{subset} * points_ + point];
    }

    // Adds `entry` to a set unless a vector there is at most it; drops those
    // it is at most.
    void offer(unsigned subset, unsigned point, const Entry& entry) {
        std::vector<std::uint32_t>& s = set(subset, point);
        std::vector<Entry>& pool = pools_[subset];
        for (const std::uint32_t i : s) {
            if (atMost(pool[i].length, entry.length)) return;
        }
        std::erase_if(s, [&](std::uint32_t i) { return atMost(entry.length, pool[i].length); });
        pool.push_back(entry);
        s.push_back(static_cast<std::uint32_t>(pool.size() - 1));
    }

    void solve(unsigned subset) {
        if ((subset & (subset - 1)) == 0) {
            const unsigned pin = 1 + static_cast<unsigned>(__builtin_ctz(subset));
            offer(subset, pinAt_[pin], Entry{GapVector{}, Entry::Kind::pin, 0, 0, 0, 0, 0});
        } else {
            const unsigned low = subset & (~subset + 1);
            for (unsigned part = (subset - 1) & subset; part != 0; part = (part - 1) & subset) {
                if ((part & low) == 0) continue;
                const unsigned rest = subset ^ part;
                for (unsigned v = 0; v < points_; ++v) {
                    // Other subsets' sets: offering to this one leaves them as they are.
                    const std::vector<std::uint32_t>& a = set(part, v);
                    const std::vector<std::uint32_t>& b = set(rest, v);
                    for (const std::uint32_t i : a) {
                        for (const std::uint32_t j : b) {
                            const GapVector length =
                                pools_[part][i].length + pools_[rest][j].length;
                            offer(subset, v,
                                  Entry{length, Entry::Kind::merge,
                                        static_cast<std::uint16_t>(part), i, j, 0, 0});
                        }
                    }
                }
            }
        }
        // Reaching every point from anywhere: rows both ways, then columns.
        for (unsigned r = 0; r < n_; ++r) {
            for (unsigned c = 1; c < n_; ++c) step(subset, r * n_ + c - 1, r * n_ + c, c - 1);
            for (unsigned c = n_ - 1; c-- > 0;) step(subset, r * n_ + c + 1, r * n_ + c, c);
        }
        for (unsigned c = 0; c < n_; ++c) {
            for (unsigned r = 1; r < n_; ++r)
                step(subset, (r - 1) * n_ + c, r * n_ + c, n_ - 1 + r - 1);
            for (unsigned r = n_ - 1; r-- > 0;)
                step(subset, (r + 1) * n_ + c, r * n_ + c, n_ - 1 + r);
        }
    }

    void step(unsigned subset, unsigned from, unsigned to, unsigned gap) {
        // Another point's set: offering to `to` leaves it as it is.
        const std::vector<std::uint32_t>& source = set(subset, from);
        for (const std::uint32_t i : source) {
            offer(subset, to,
                  Entry{pools_[subset][i].length + unit(gap), Entry::Kind::step, 0, i, 0,
                        nodeOf(from), nodeOf(to)});
        }
    }

    GridNode nodeOf(unsigned point) const { return gridNode(point % n_, point / n_); }

    void walkBack(unsigned subset, std::uint32_t index,
                  std::vector<std::pair<unsigned, unsigned>>& units) const {
        const Entry& e = pools_[subset][index];
        switch (e.kind) {
            case Entry::Kind::pin:
                return;
            case Entry::Kind::merge:
                walkBack(e.part, e.first, units);
                walkBack(subset ^ e.part, e.second, units);
                return;
            case Entry::Kind::step:
                units.emplace_back(pointOf(e.from), pointOf(e.to));
                walkBack(subset, e.first, units);
                return;
        }
    }

    unsigned pointOf(GridNode node) const { return rowOf(node) * n_ + columnOf(node); }

    // The unit edges of a tree as edges between its pins and branch points
    // (points of three edges or more), each path between them one edge.
    GridTree compact(const std::vector<std::pair<unsigned, unsigned>>& units) const {
        std::vector<std::vector<unsigned>> next(points_);
        for (const auto& [a, b] : units) {
            next[a].push_back(b);
            next[b].push_back(a);
        }
        std::vector<bool> isKey(points_, false);
        for (unsigned v = 0; v < points_; ++v) isKey[v] = !next[v].empty() && next[v].size() != 2;
        for (const unsigned p : pinAt_) isKey[p] = true;
        GridTree tree;
        for (unsigned v = 0; v < points_; ++v) {
            if (!isKey[v]) continue;
            for (unsigned w : next[v]) {
                unsigned previous = v;
                while (!isKey[w]) {  // a point of two edges: go on through it
                    const unsigned after = next[w][0] == previous ? next[w][1] : next[w][0];
                    previous = w;
                    w = after;
                }
                if (v < w) tree.edges.emplace_back(nodeOf(v), nodeOf(w));
            }
        }
        return tree;
    }

    unsigned n_;
    unsigned points_;
    unsigned subsets_;
    std::vector<unsigned> pinAt_;
    std::vector<std::vector<Entry>> pools_;         // per subset, only ever appended to
    std::vector<std::vector<std::uint32_t>> sets_;  // per subset and point: entries of pools_
};

}  // namespace

std::vector<GridTree> optimalTopologies(std::span<const std::uint8_t> rows) {
    return ParetoProgramme(rows).trees();
}

std::vector<std::uint8_t> gapCounts(const GridTree& tree, unsigned n) {
    std::vector<std::uint8_t> counts(2 * (n - 1), 0);
    for (const auto& [a, b] : tree.edges) {
        for (unsigned c = std::min(columnOf(a), columnOf(b));
             c < std::max(columnOf(a), columnOf(b)); ++c)
            ++counts[c];
        for (unsigned r = std::min(rowOf(a), rowOf(b)); r < std::max(rowOf(a), rowOf(b)); ++r)
            ++counts[n - 1 + r];
    }
    return counts;
}
