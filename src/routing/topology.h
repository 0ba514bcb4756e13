#ifndef VELMORA_ROUTING_TOPOLOGY_H_
#define VELMORA_ROUTING_TOPOLOGY_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "routing/prim_dijkstra.h"
#include "routing/rectilinear.h"
#include "routing/shallow_tree.h"

/// The shape of every net's tree in the tree file.
struct Topology {
    enum class Kind { star, mst, primDijkstra, steiner, shallow };
    Kind kind = Kind::star;
    Alpha alpha;      ///< for primDijkstra
    Epsilon epsilon;  ///< for shallow
};

/// Reads "star", "mst", "steiner", "pd:ALPHA", ALPHA a decimal from 0 to 1
/// with at most nine digits after the point ("0", "0.3", ".5", "1.0"), or
/// "shallow:EPS", EPS a decimal from 0 to 999999999.999999999 read the same
/// way (at most nine digits before the point).
std::optional<Topology> parseTopology(std::string_view text);

/// The tree of one net's `pins` rooted at pin `source`, for any kind but star.
RoutingTree buildRoutingTree(Topology topology, Points pins, std::uint32_t source);

#endif  // VELMORA_ROUTING_TOPOLOGY_H_
