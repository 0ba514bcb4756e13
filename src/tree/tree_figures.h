#ifndef VELMORA_TREE_TREE_FIGURES_H_
#define VELMORA_TREE_TREE_FIGURES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tree/tree_file_reader.h"

/// Wire and load values for the Elmore delay, in the user's units.
struct ElmoreParameters {
    double resistance = 0;   ///< per tree unit of wire
    double capacitance = 0;  ///< per tree unit of wire
    double sinkLoad = 0;     ///< at each sink
    double driverResistance = 0;
};

/// What one tree measures. Lengths are in tree units.
struct TreeFigures {
    std::uint64_t pins = 0;  ///< sources and sinks
    std::uint64_t branchPoints = 0;
    std::int64_t wirelength = 0;         ///< |dx| + |dy| over the edges inside the net
    std::int64_t hpwl = 0;               ///< half the perimeter of the pins' bounding box
    std::int64_t radius = 0;             ///< the longest path from a source to a sink
    double elmore = 0;                   ///< the largest Elmore delay to a sink, with parameters
    std::uint64_t parentsElsewhere = 0;  ///< edges to parents outside the net, not counted
};

/// The rectilinear length of the edge between two nodes, |dx| + |dy|.
std::int64_t edgeLength(const TreeNode& a, const TreeNode& b);

/// A node that makes the tree no tree: the line and what is wrong.
struct TreeFault {
    std::uint64_t line = 0;
    std::string reason;
};

/// Measures one net's tree. Sinks hang from a source of their net through
/// their parents; a sink whose chain of parents leaves the net (a tree
/// converted from a malformed net file) counts for neither the radius nor the
/// delay, and its edge to the outside is counted in `parentsElsewhere`. Each
/// edge of length L is a pi segment: resistance R L, half of C L at each end;
/// the delay to a sink is RDRIVER times the capacitance its source drives,
/// plus over the edges on its path the edge's resistance times half its own
/// capacitance and all capacitance below it. Fails on two nodes of one number,
/// a node that is its own parent and a cycle of parents.
/// A delay or an RC value as the report writes it: 9 significant digits.
std::string delayTextOf(double value);

std::optional<TreeFault> measureTree(const std::vector<TreeNode>& nodes,
                                     const ElmoreParameters* elmore, TreeFigures& figures);

#endif  // VELMORA_TREE_TREE_FIGURES_H_
