/*
 * Grows a tree outward from the source, keeping for each outside point the best parent offered so
 * far as a cost, an edge length and a parent index. The dense version offers each newly attached
 * point to all outside points and picks the next in the same scan. The sparse version offers it
 * only to its octant neighbours and lets a priority queue pick. In both, a point's path length
 * must be final before it is offered as a parent, since costs are built on it.
 */
#include "routing/prim_dijkstra.h"

#include <functional>
#include <limits>
#include <queue>
#include <tuple>

#include "routing/spanning_tree.h"

namespace {

using Cost = unsigned __int128;  // ALPHA's numerator times a path of up to 2^54

// Above any real cost, so a point's first offer wins.
constexpr Cost kNoCost = ~Cost{0};

// The cost scaled by ALPHA's denominator, which keeps comparisons in integers. With ALPHA 1/2, a
// path of 10 and an edge of 4 give 10 + 2 * 4 = 18, tying with a path of 0 and an edge of 9. Both
// lengths must be non-negative, as they are cast to unsigned.
Cost costOf(Alpha alpha, std::int64_t pathToU, std::int64_t uToV) {
    return Cost{alpha.numerator} * static_cast<std::uint64_t>(pathToU) +
           Cost{alpha.denominator} * static_cast<std::uint64_t>(uToV);
}

}  // namespace

std::vector<std::int32_t> sparsePrimDijkstraTree(Points points, std::uint32_t source, Alpha alpha) {
    const std::size_t n = points.size();
    // The octant graph as adjacency lists in one flat array.
    const auto [start, neighbours] = flatAdjacency(n, octantNeighbourGraph(points));

    std::vector<std::int32_t> parent(n, -1);
    std::vector<Cost> best(n, kNoCost);
    std::vector<std::int64_t> edge(n, 0);  // the length of the edge to the best parent
    std::vector<std::int64_t> path(n, 0);
    std::vector<bool> inTree(n, false);
    // (cost, edge length, v, order of u's attachment): the smallest first.
    using Entry = std::tuple<Cost, std::int64_t, std::uint32_t, std::uint64_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    std::vector<std::uint64_t> attachedAs(n, 0);
    std::uint64_t attached = 0;
    const auto offer = [&](std::uint32_t u, std::uint32_t v) {
        const std::int64_t length = distance(points[u], points[v]);
        const Cost cost = costOf(alpha, path[u], length);
        // parent[v] is read only when the cost equals best[v], so v already has a parent and the
        // index is not -1.
        if (std::tie(cost, length) < std::tie(best[v], edge[v]) ||
            (cost == best[v] && length == edge[v] && attachedAs[u] < attachedAs[parent[v]])) {
            best[v] = cost;
            edge[v] = length;
            parent[v] = static_cast<std::int32_t>(u);
            // A better offer leaves the older entry in the queue, to be skipped when popped.
            queue.emplace(cost, length, v, attachedAs[u]);
        }
    };
    inTree[source] = true;
    attachedAs[source] = attached++;
    // Offering the source to every point gives each a queue entry, so the tree spans the net
    // whatever the neighbour graph holds.
    for (std::uint32_t v = 0; v < n; ++v) {
        if (v != source) offer(source, v);
    }
    while (!queue.empty()) {
        const auto [cost, length, v, order] = queue.top();
        queue.pop();
        if (inTree[v] || cost != best[v] || length != edge[v] || order != attachedAs[parent[v]]) {
            continue;
        }
        inTree[v] = true;
        attachedAs[v] = attached++;
        // parent[v] is final here, as points in the tree get no more offers.
        path[v] = path[parent[v]] + distance(points[parent[v]], points[v]);
        for (std::uint32_t k = start[v]; k < start[v + 1]; ++k) {
            if (!inTree[neighbours[k]]) offer(v, neighbours[k]);
        }
    }
    parent[source] = -1;
    return parent;
}

std::vector<std::int32_t> densePrimDijkstraTree(Points points, std::uint32_t source, Alpha alpha) {
    const std::size_t n = points.size();
    std::vector<std::int32_t> parent(n, -1);
    std::vector<Cost> best(n, kNoCost);
    std::vector<std::int64_t> edge(n, 0);  // the length of the edge to the best parent
    std::vector<std::int64_t> path(n, 0);
    std::vector<bool> inTree(n, false);
    std::uint32_t added = source;
    // Runs n - 1 rounds; written without subtracting, so an empty net does not wrap around.
    for (std::size_t step = 0; step + 1 < n; ++step) {
        inTree[added] = true;
        std::uint32_t next = 0;
        Cost nextCost = kNoCost;
        std::int64_t nextEdge = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            if (inTree[v]) continue;
            const std::int64_t length = distance(points[added], points[v]);
            const Cost cost = costOf(alpha, path[added], length);
            // A tie in cost goes to the shorter edge: with ALPHA 1, sinks in
            // a row then hang one from the next, not all from the source.
            if (std::tie(cost, length) < std::tie(best[v], edge[v])) {
                best[v] = cost;
                edge[v] = length;
                parent[v] = static_cast<std::int32_t>(added);
            }
            // Strict, so among equal candidates the lowest index stays.
            if (std::tie(best[v], edge[v]) < std::tie(nextCost, nextEdge)) {
                nextCost = best[v];
                nextEdge = edge[v];
                next = v;
            }
        }
        path[next] = path[parent[next]] + distance(points[parent[next]], points[next]);
        added = next;
    }
    return parent;
}

std::vector<std::int32_t> primDijkstraTree(Points points, std::uint32_t source, Alpha alpha) {
    return points.size() <= kExactPrimDijkstraLimit ? densePrimDijkstraTree(points, source, alpha)
                                                    : sparsePrimDijkstraTree(points, source, alpha);
}
