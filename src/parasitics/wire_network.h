#ifndef VELMORA_PARASITICS_WIRE_NETWORK_H_
#define VELMORA_PARASITICS_WIRE_NETWORK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/pin_facts.h"
#include "parasitics/rc_network.h"
#include "parasitics/wire_values.h"
#include "tree/named_tree_reader.h"
#include "tree/node_index.h"

/// One net's wire as resistors between nodes, as the SPEF writes it and the
/// report times it: the tree's nodes first (by their index in the tree), then,
/// with vias, the wire nodes on each layer. Kept from net to net, so that its
/// arrays are reused.
struct WireNetwork : RcNetwork {
    static constexpr std::size_t kNoPin = SIZE_MAX;
    static constexpr std::size_t kNoNode = SIZE_MAX;

    std::vector<std::size_t> pinOfNode;  ///< a tree node's pin (kNoPin: a branch point)
    double total = 0;                    ///< the wire's capacitance, fF
    double viaOhms = 0;                  ///< the resistance of its vias, in sum

    // Working arrays.
    NodeIndex byNumber;
    std::vector<std::array<std::size_t, 2>> wireNodes;  // a tree node's, horizontal and vertical
    std::vector<double> load;
    std::vector<std::pair<std::uint64_t, double>> ownWire;  // the net's wire by bin
    ElmoreWork elmore;
};

/// The tracks a wire jogs across on its own layer (a router's short jog in
/// the other direction, or along the pin's layer) rather than pass the vias
/// to the other layer and back: on the routed designs of examples/, most
/// two-pin nets that run mostly vertically with a jog of a track or two
/// have the two vias of one layer.
inline constexpr double kJogTracks = 2;

/// What the design tells of a net's pins, one each in the net's order: its
/// layer and the reach of its shapes; either may be null (unknown).
struct NetPins {
    const std::int16_t* layers = nullptr;
    const PinReach* reaches = nullptr;
};

/// Builds the network of `net`'s tree with `wire`'s values: every edge a pi
/// segment (its resistance between its ends, half of its capacitance at each);
/// with `wire.vias` active, an edge runs horizontally from its upper end, then
/// vertically, each tree node has a wire node on each layer one of its edges
/// runs on, a pin reaches each of them through the vias from its layer
/// (`layers`, one a pin in the net's order; none where it is on that layer or
/// its layer is unknown), and a bend or a branch point's two wire nodes are
/// joined by the bend's vias. Fails on an edge to a parent outside the net and
/// on a pin whose vias pass a cut without a value.
/// An edge whose jog in x or y is within the reach of the pins at its ends,
/// and kJogTracks tracks of its layer beyond, runs straight on the other
/// layer: the wire meets the pin's shape there, or jogs on its own layer,
/// as a router does rather than climb to the other layer and back; its
/// length the same.
std::optional<std::string> buildWireNetwork(const NamedTree& net, const WireValues& wire,
                                            const NetPins& pins, WireNetwork& network);

/// The Elmore delay (ps) at each node of `network` (see elmoreDelays),
/// driven at the net's Source, each other pin carrying `sinkLoad` fF. NaN at
/// a node the Source does not reach; a delay that overflows is a failure
/// that names the net.
std::optional<std::string> wireDelays(const NamedTree& net, WireNetwork& network, double sinkLoad,
                                      std::vector<double>& delay);

#endif  // VELMORA_PARASITICS_WIRE_NETWORK_H_
