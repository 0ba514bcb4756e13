#ifndef VELMORA_TREE_TREE_FIGURES_H_
#define VELMORA_TREE_TREE_FIGURES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tree/tree_file_reader.h"

/// Wire and load values for the Elmore delay, in physical units: ohms and
/// femtofarads per net-file unit of wire (a micron for an imported design),
/// femtofarads at each sink, ohms for the driver. Delays come out in
/// picoseconds (an ohm times a femtofarad is 10^-3 ps).
struct ElmoreParameters {
    double resistance = 0;        ///< ohms per net-file unit of wire
    double capacitance = 0;       ///< femtofarads per net-file unit of wire
    double sinkLoad = 0;          ///< femtofarads at each sink
    double driverResistance = 0;  ///< ohms
};

/// Tree units in one net-file unit: coordinates are scaled by 10000.
inline constexpr double kTreeUnitsPerNetUnit = 10000.0;

/// An ohm times a femtofarad, in picoseconds.
inline constexpr double kPicosecondsPerOhmFemtofarad = 1e-3;

/// What one tree measures. Lengths are in tree units.
struct TreeFigures {
    std::uint64_t pins = 0;  ///< sources and sinks
    std::uint64_t branchPoints = 0;
    std::int64_t wirelength = 0;  ///< |dx| + |dy| over the edges inside the net
    std::int64_t hpwl = 0;        ///< half the perimeter of the pins' bounding box
    std::int64_t radius = 0;      ///< the longest path from a source to a sink
    double elmore = 0;            ///< the largest Elmore delay to a sink, in ps, with parameters
    std::uint64_t parentsElsewhere = 0;  ///< edges to parents outside the net, not counted
};

/// Each node's figures, by its index in the tree's nodes.
struct NodeFigures {
    std::vector<std::int64_t> pathLength;  ///< from its source, in tree units
    std::vector<double> delay;             ///< the Elmore delay, in ps
    std::vector<bool> fromSource;          ///< whether its parents lead to a source of the net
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
/// a node that is its own parent and a cycle of parents, and on a delay beyond
/// a double's range. With `perNode`, also gives each node's path length from
/// its source (tree units) and, with parameters, its delay (ps), by index.
std::optional<TreeFault> measureTree(const std::vector<TreeNode>& nodes,
                                     const ElmoreParameters* elmore, TreeFigures& figures,
                                     NodeFigures* perNode = nullptr);

/// A length in tree units as net-file units, exactly: the value / 10000 with
/// four decimals ("12.3450", "-0.0001").
std::string netUnitsText(std::int64_t treeUnits);

#endif  // VELMORA_TREE_TREE_FIGURES_H_
