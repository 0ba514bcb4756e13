/*
 * Computes Elmore delays by reducing a resistor network, loops included, to a tree and sweeping it
 * twice. A compact neighbour list feeds Dijkstra's search from the root; capacitance is then
 * summed from the leaves up and delay from the root down. The settled order links these steps,
 * since a parent stands before its children in it. The caller's work arrays are refilled on each
 * call.
 */
#include "parasitics/rc_network.h"

#include <cmath>
#include <functional>
#include <limits>
#include <queue>

#include "tree/tree_figures.h"

namespace {

// Each node's resistors, in one array.
void adjacency(const RcNetwork& network, ElmoreWork& work) {
    const std::size_t n = network.capacitance.size();
    work.start.assign(n + 1, 0);
    // Counts go one slot up, so the running sum makes start[i] the first entry of node i.
    // Resistors 0-1 and 1-2 count as 0, 1, 2, 1 and become 0, 1, 3, 4. Both ends must be below n.
    for (const auto& r : network.resistors) ++work.start[r.from + 1], ++work.start[r.to + 1];
    for (std::size_t i = 0; i < n; ++i) work.start[i + 1] += work.start[i];
    work.adjacent.resize(work.start[n]);
    work.fill.assign(work.start.begin(), work.start.end() - 1);
    for (const auto& r : network.resistors) {
        work.adjacent[work.fill[r.from]++] = {r.to, r.ohms};
        work.adjacent[work.fill[r.to]++] = {r.from, r.ohms};
    }
}

// The least-resistance tree from `root`: each node's parent, the resistor
// to it, and the order in which the nodes were settled.
void leastResistanceTree(std::size_t root, ElmoreWork& work) {
    const std::size_t n = work.start.size() - 1;
    constexpr double kFar = std::numeric_limits<double>::infinity();
    work.distance.assign(n, kFar);
    work.settled.assign(n, false);
    work.parent.assign(n, SIZE_MAX);
    work.edge.assign(n, 0);
    work.order.clear();
    using Entry = std::pair<double, std::size_t>;  // ties: the lower node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    work.distance[root] = 0;
    queue.push({0, root});
    while (!queue.empty()) {
        const auto [d, v] = queue.top();
        queue.pop();
        // A node is pushed again whenever its distance drops; the first entry popped is the
        // shortest and the stale ones are skipped.
        if (work.settled[v]) continue;
        work.settled[v] = true;
        work.order.push_back(v);
        for (std::uint32_t k = work.start[v]; k < work.start[v + 1]; ++k) {
            const auto [u, ohms] = work.adjacent[k];
            if (!work.settled[u] && d + ohms < work.distance[u]) {
                work.distance[u] = d + ohms;
                work.parent[u] = v;
                work.edge[u] = ohms;
                queue.push({work.distance[u], u});
            }
        }
    }
}

}  // namespace

std::optional<std::string> elmoreDelays(const RcNetwork& network, std::size_t root,
                                        const std::vector<double>& load, ElmoreWork& work,
                                        std::vector<double>& delay) {
    const std::size_t n = network.capacitance.size();
    // Filled before the root is checked, so a root outside the network returns without failure and
    // with NaN at each node.
    delay.assign(n, std::numeric_limits<double>::quiet_NaN());
    if (root >= n) return std::nullopt;
    adjacency(network, work);
    leastResistanceTree(root, work);
    // Capacitance below each node, then delays from the root down.
    work.below.assign(n, 0);
    for (const std::size_t v : work.order) {
        work.below[v] = network.capacitance[v] + (v < load.size() ? load[v] : 0);
    }
    // Going backwards, a node's sum is complete before it is added to its parent's; the root at
    // place 0 has no parent and is left out.
    for (std::size_t k = work.order.size(); k-- > 1;) {
        work.below[work.parent[work.order[k]]] += work.below[work.order[k]];
    }
    delay[root] = 0;
    for (std::size_t k = 1; k < work.order.size(); ++k) {
        const std::size_t v = work.order[k];
        // Root to a over 10 ohm, a to b over 20 ohm, with 1 fF at a and 2 fF at b: a gets 10 * 3 =
        // 30 and b 30 + 20 * 2 = 70, before the unit factor.
        delay[v] =
            delay[work.parent[v]] + work.edge[v] * work.below[v] * kPicosecondsPerOhmFemtofarad;
        if (!std::isfinite(delay[v])) {
            return std::string(
                "the Elmore delay overflows to infinity (its resistance or "
                "capacitance in a wrong unit?)");
        }
    }
    return std::nullopt;
}
