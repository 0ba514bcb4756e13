#ifndef VELMORA_ROUTING_EDGE_SUBSTITUTION_H_
#define VELMORA_ROUTING_EDGE_SUBSTITUTION_H_

#include <vector>

#include "routing/rectilinear.h"
#include "routing/spanning_tree.h"

/// A tree over points and the branch points it added.
struct SubstitutedTree {
    std::vector<Point> nodes;  // the points given, then the branch points
    std::vector<Edge> edges;   // between nodes
};

/// Borah, Owens and Irwin's edge substitution on the minimum spanning tree of
/// these distinct points: never longer than that tree. Quadratic in time and
/// memory per round (a table of n^2 lengths), in arrays each thread keeps
/// for its next net: for nets of moderate size.
SubstitutedTree substituteEdges(const std::vector<Point>& points);

#endif  // VELMORA_ROUTING_EDGE_SUBSTITUTION_H_
