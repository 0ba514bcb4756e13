/*
 * Measures one net's tree in passes over index arrays, without recursion. Parent numbers are first
 * resolved to indices, then the nodes are put in an order where every parent precedes its
 * children. Walking that order forwards gives path lengths and delays, and walking it backwards
 * sums capacitance towards the roots. Duplicate numbers, self-parents and cycles return a fault
 * before the order is used, so the later passes can rely on it holding all n nodes.
 */
#include "tree/tree_figures.h"

#include "tree/node_index.h"

#include "support/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Both markers are larger than any node index, so `parent[i] < n` means a parent inside the net
// and `parent[i] >= n` a starting node of either kind.
constexpr std::size_t kRoot = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kOutside = kRoot - 1;

}  // namespace

std::int64_t edgeLength(const TreeNode& a, const TreeNode& b) {
    // Widened to 64 bits before subtracting: coordinates at the two ends of the 32-bit range
    // differ by 4294967295, which an int cannot hold.
    return std::llabs(std::int64_t{a.x} - b.x) + std::llabs(std::int64_t{a.y} - b.y);
}

std::string netUnitsText(std::int64_t treeUnits) {
    // Negated as unsigned, because the smallest int64 has no positive counterpart. The sign is
    // printed apart from the digits, or -1 would lose it: its whole part is 0. For -25000 the
    // magnitude gives 2 and 5000, hence "-2.5000".
    const std::uint64_t magnitude =
        treeUnits < 0 ? 0 - static_cast<std::uint64_t>(treeUnits) : treeUnits;
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%04u", treeUnits < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000),
                  static_cast<unsigned>(magnitude % 10000));
    return text;
}

std::optional<TreeFault> measureTree(const std::vector<TreeNode>& nodes,
                                     const ElmoreParameters* elmore, TreeFigures& figures,
                                     NodeFigures* perNode) {
    // Cleared first, so a caller may reuse the object; after a fault it can hold partial figures.
    figures = TreeFigures{};
    const std::size_t n = nodes.size();

    // Parents by number: the nodes sorted once, each parent found by search.
    NodeIndex byNumber;
    byNumber.build(nodes);
    if (const std::size_t later = byNumber.repeated(); later != NodeIndex::kAbsent) {
        return TreeFault{nodes[later].line, "pin number " + std::to_string(nodes[later].number) +
                                                " is given twice in this tree"};
    }
    std::vector<std::size_t> parent(n, kRoot);
    std::vector<std::size_t> childCount(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const TreeNode& node = nodes[i];
        // Parent 0 marks a root, whose entry keeps the initial kRoot.
        if (node.parent == 0) continue;
        if (node.parent == node.number) return TreeFault{node.line, "a pin is its own parent"};
        const std::size_t found = byNumber.find(node.parent);
        if (found == NodeIndex::kAbsent) {
            parent[i] = kOutside;
            ++figures.parentsElsewhere;
            continue;
        }
        parent[i] = found;
        ++childCount[parent[i]];
        figures.wirelength += edgeLength(node, nodes[parent[i]]);
    }

    // Children in one array, then the nodes in breadth-first order from the
    // roots (sources) and from the nodes whose parent is elsewhere.
    std::vector<std::size_t> firstChild(n + 1, 0);
    // Running sums give each node a slice of `children`: child counts 2, 0, 1, 0 make firstChild
    // 0, 2, 2, 3, 3, so node 0 owns slots 0 and 1, and node 2 owns slot 2.
    for (std::size_t i = 0; i < n; ++i) firstChild[i + 1] = firstChild[i] + childCount[i];
    std::vector<std::size_t> children(firstChild[n]);
    // The next free slot of each node's slice; firstChild itself must stay unchanged for the walk
    // below.
    std::vector<std::size_t> filled(firstChild.begin(), firstChild.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] < n) children[filled[parent[i]]++] = i;
    }
    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<bool> fromSource(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] >= n) {
            order.push_back(i);
            fromSource[i] = parent[i] == kRoot;
        }
    }
    // The list grows while it is walked, so its size is read again each time. A node enters once,
    // through its single parent, and takes over whether its chain starts at a source.
    for (std::size_t k = 0; k < order.size(); ++k) {
        for (std::size_t c = firstChild[order[k]]; c < firstChild[order[k] + 1]; ++c) {
            order.push_back(children[c]);
            fromSource[children[c]] = fromSource[order[k]];
        }
    }
    if (order.size() != n) {  // the nodes not reached hang in a cycle
        std::vector<bool> reached(n, false);
        for (const std::size_t i : order) reached[i] = true;
        for (std::size_t i = 0; i < n; ++i) {
            // This is the first unreached node in input order; it may hang below the cycle and not
            // lie on it.
            if (!reached[i]) return TreeFault{nodes[i].line, "a cycle of parents"};
        }
    }

    // Pins, bounds and path lengths.
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    std::vector<std::int64_t> distance(n, 0);
    for (const std::size_t i : order) {
        const TreeNode& node = nodes[i];
        // The parent comes earlier in `order`, so its distance is final. A starting node keeps 0,
        // including one whose parent is outside the net.
        if (parent[i] < n) distance[i] = distance[parent[i]] + edgeLength(node, nodes[parent[i]]);
        if (node.type == TreeNode::Type::steiner) {
            ++figures.branchPoints;
            continue;
        }
        ++figures.pins;
        minX = std::min<std::int64_t>(minX, node.x);
        maxX = std::max<std::int64_t>(maxX, node.x);
        minY = std::min<std::int64_t>(minY, node.y);
        maxY = std::max<std::int64_t>(maxY, node.y);
        if (node.type == TreeNode::Type::sink && fromSource[i]) {
            figures.radius = std::max(figures.radius, distance[i]);
        }
    }
    // Without pins the bounds still hold their extreme starting values, and subtracting them would
    // overflow.
    if (figures.pins > 0) figures.hpwl = (maxX - minX) + (maxY - minY);
    // Filled before the delay pass: if that pass returns a fault, the path lengths are valid and
    // the delays are still zeros.
    if (perNode != nullptr) {
        perNode->pathLength = distance;
        perNode->fromSource = fromSource;
        perNode->delay.assign(n, 0.0);
    }
    if (elmore == nullptr) return std::nullopt;

    // Elmore: the capacitance below each node, leaves first, then the delays
    // from the roots down.
    std::vector<double> below(n, 0.0);
    // Backwards, each node's children have added their share before the node passes its own total,
    // plus the wire's capacitance, to its parent.
    for (std::size_t k = n; k-- > 0;) {
        const std::size_t i = order[k];
        if (nodes[i].type == TreeNode::Type::sink) below[i] += elmore->sinkLoad;
        if (parent[i] < n) {
            const double wire = elmore->capacitance *
                                double(edgeLength(nodes[i], nodes[parent[i]])) /
                                kTreeUnitsPerNetUnit;
            below[parent[i]] += below[i] + wire;
        }
    }
    std::vector<double> delay(n, 0.0);
    for (const std::size_t i : order) {
        if (parent[i] >= n) {
            delay[i] = elmore->driverResistance * below[i] * kPicosecondsPerOhmFemtofarad;
        } else {
            const double length =
                double(edgeLength(nodes[i], nodes[parent[i]])) / kTreeUnitsPerNetUnit;
            // With R 100, C 2, sink load 5, driver 1000 and one edge of 10000 tree units, the
            // source drives 5 + 2 = 7 fF, which gives 7 ps. The edge's load is 2 * 1 / 2 + 5 = 6
            // fF, adding 0.6 ps, so the sink's delay is 7.6 ps.
            const double load = elmore->capacitance * length / 2 + below[i];
            const double step = elmore->resistance * length * load * kPicosecondsPerOhmFemtofarad;
            // Beyond the range of a double either way, the delay would be a
            // wrong number printed as if right.
            if (step == 0 && elmore->resistance > 0 && length > 0 && load > 0) {
                return TreeFault{nodes[i].line, "the Elmore delay underflows to 0 (R " +
                                                    figureText(elmore->resistance) + ", C " +
                                                    figureText(elmore->capacitance) + ")"};
            }
            delay[i] = delay[parent[i]] + step;
        }
        // isfinite also refuses a NaN, such as a zero driver resistance times an infinite
        // capacitance.
        if (!std::isfinite(delay[i]) || !std::isfinite(below[i])) {
            return TreeFault{nodes[i].line, "the Elmore delay overflows to infinity (R " +
                                                figureText(elmore->resistance) + ", C " +
                                                figureText(elmore->capacitance) + ")"};
        }
        if (nodes[i].type == TreeNode::Type::sink && fromSource[i]) {
            figures.elmore = std::max(figures.elmore, delay[i]);
        }
    }
    if (perNode != nullptr) perNode->delay = std::move(delay);
    return std::nullopt;
}
