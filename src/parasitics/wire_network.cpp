#include "parasitics/wire_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "parasitics/wire_density.h"
#include "tree/tree_figures.h"

namespace {

enum Layer { kHorizontal = 0, kVertical = 1 };

std::size_t newNode(WireNetwork& network) {
    network.capacitance.push_back(0);
    return network.capacitance.size() - 1;
}

// Tree node i's wire node on `layer`, made when first asked for: a pin on
// that layer (or of an unknown layer) is its own; another pin reaches it
// through the vias from its layer; a branch point's second one is joined to
// its first by the bend's vias.
std::size_t wireNode(const WireValues& wire, const std::int16_t* layers, std::size_t i, Layer layer,
                     WireNetwork& network) {
    auto& nodes = network.wireNodes[i];
    if (nodes[layer] != WireNetwork::kNoNode) return nodes[layer];
    const std::size_t pin = network.pinOfNode[i];
    if (pin != WireNetwork::kNoPin) {
        const std::int16_t at = layers != nullptr ? layers[pin] : -1;
        const auto& to = layer == kHorizontal ? wire.vias.toHorizontal : wire.vias.toVertical;
        const double ohms = at >= 0 && std::size_t(at) < to.size() ? to[std::size_t(at)] : 0;
        if (ohms == 0) {
            nodes[layer] = i;
        } else {
            nodes[layer] = newNode(network);
            network.resistors.push_back({i, nodes[layer], ohms});
            network.viaOhms += ohms;
        }
    } else {
        nodes[layer] = newNode(network);
        const std::size_t other = nodes[1 - layer];
        if (other != WireNetwork::kNoNode) {
            network.resistors.push_back({other, nodes[layer], wire.vias.bend});
            network.viaOhms += wire.vias.bend;
        }
    }
    return nodes[layer];
}

// An edge's two legs: their lengths and their capacitance.
struct Legs {
    double dx, dy;
    double horizontalFarads, verticalFarads;
};

// An edge of the tree on its layers: horizontal from the parent, then
// vertical to the child, the bend's vias between; half of each part's
// capacitance at each of its ends.
void wireEdge(const WireValues& wire, const std::int16_t* layers, std::size_t parent,
              std::size_t child, const Legs& legs, WireNetwork& network) {
    const auto part = [&](std::size_t a, std::size_t b, double ohms, double farads) {
        network.resistors.push_back({a, b, ohms});
        network.capacitance[a] += farads / 2;
        network.capacitance[b] += farads / 2;
    };
    const double dx = legs.dx, dy = legs.dy;
    if (dx > 0 && dy > 0) {
        const std::size_t from = wireNode(wire, layers, parent, kHorizontal, network);
        const std::size_t bendH = newNode(network);
        part(from, bendH, wire.horizontalResistance * dx, legs.horizontalFarads);
        const std::size_t bendV = newNode(network);
        network.resistors.push_back({bendH, bendV, wire.vias.bend});
        network.viaOhms += wire.vias.bend;
        const std::size_t to = wireNode(wire, layers, child, kVertical, network);
        part(bendV, to, wire.verticalResistance * dy, legs.verticalFarads);
        return;
    }
    const Layer layer = dy > 0 ? kVertical : kHorizontal;  // pins at one place: horizontal
    const std::size_t from = wireNode(wire, layers, parent, layer, network);
    const std::size_t to = wireNode(wire, layers, child, layer, network);
    const bool vertical = layer == kVertical;
    part(from, to, (vertical ? wire.verticalResistance : wire.horizontalResistance) * (dx + dy),
         legs.horizontalFarads + legs.verticalFarads);
}

// The capacitance of an edge's legs: each layer's per micron, and the
// coupling to the other nets' wire where each leg runs (a leg folded into
// the other layer's run is taken where that run is).
Legs legsOf(const WireValues& wire, const TreeNode& parent, const TreeNode& child, double dx,
            double dy, const WireNetwork& network) {
    Legs legs{dx, dy, wire.horizontalCapacitance * dx, wire.verticalCapacitance * dy};
    const WireDensity* density = wire.coupling.density;
    if (!wire.coupling.active()) return legs;
    if (density == nullptr) {
        legs.horizontalFarads += wire.coupling.horizontal * dx * kTypicalTrackUse;
        legs.verticalFarads += wire.coupling.vertical * dy * kTypicalTrackUse;
        return legs;
    }
    const double x0 = parent.x / kTreeUnitsPerNetUnit, y0 = parent.y / kTreeUnitsPerNetUnit;
    const double x1 = child.x / kTreeUnitsPerNetUnit, y1 = child.y / kTreeUnitsPerNetUnit;
    if (dx > 0) {
        legs.horizontalFarads +=
            wire.coupling.horizontal * dx *
            density->otherUse(WireDensity::kHorizontal, y0, x0, x1, network.ownWire);
    }
    if (dy > 0) {
        legs.verticalFarads +=
            wire.coupling.vertical * dy *
            density->otherUse(WireDensity::kVertical, x1, y0, y1, network.ownWire);
    }
    return legs;
}

// Every figure within what a SPEF carries (and an Elmore delay can be
// made of): values that large come from a wrong unit, never from a wire.
std::optional<std::string> withinRange(const NamedTree& net, const WireNetwork& network) {
    constexpr double kLargest = 1e30;
    bool within = network.total <= kLargest;
    for (const auto& r : network.resistors) within = within && r.ohms <= kLargest;
    for (const double c : network.capacitance) within = within && c <= kLargest;
    if (within) return std::nullopt;
    return "net " + net.name +
           ": its wire's resistance or capacitance overflows (beyond 1e30 ohm or fF): are the "
           "layers' values in ohm and fF per micron?";
}

// The reach of the pin at tree node `i` (none at a branch point).
PinReach reachAt(const WireNetwork& network, const PinReach* reaches, std::size_t i) {
    const std::size_t pin = network.pinOfNode[i];
    return pin == WireNetwork::kNoPin ? PinReach{} : reaches[pin];
}

// An L whose smaller leg is within its ends' pins' reach, and a jog of
// kJogTracks tracks beyond: one straight run.
void foldJog(const WireNetwork& network, const PinReach* reaches, std::size_t a, std::size_t b,
             double jogX, double jogY, double& dx, double& dy) {
    if (!(dx > 0 && dy > 0)) return;
    const PinReach first = reachAt(network, reaches, a);
    const PinReach second = reachAt(network, reaches, b);
    const double inX = double(first.halfWidth) + double(second.halfWidth) + jogX;
    const double inY = double(first.halfHeight) + double(second.halfHeight) + jogY;
    if (dx <= dy && dx <= inX) {
        dy += dx;
        dx = 0;
    } else if (dy < dx && dy <= inY) {
        dx += dy;
        dy = 0;
    }
}

}  // namespace

std::optional<std::string> buildWireNetwork(const NamedTree& net, const WireValues& wire,
                                            const NetPins& pins, WireNetwork& network) {
    const std::int16_t* layers = pins.layers;
    const std::size_t n = net.nodes.size();
    network.pinOfNode.assign(n, WireNetwork::kNoPin);
    for (std::size_t k = 0; k < net.pinNodes.size(); ++k) network.pinOfNode[net.pinNodes[k]] = k;
    // Parents by number.
    network.byNumber.build(net.nodes);
    network.resistors.clear();
    network.capacitance.assign(n, 0.0);
    network.total = 0;
    network.viaOhms = 0;
    const bool vias = wire.vias.active;
    if (vias) network.wireNodes.assign(n, {WireNetwork::kNoNode, WireNetwork::kNoNode});
    if (wire.coupling.density != nullptr && wire.coupling.active()) {
        wire.coupling.density->ownWire(net, network.byNumber, network.ownWire);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const TreeNode& node = net.nodes[i];
        if (node.parent == 0) continue;
        const std::size_t parent = network.byNumber.find(node.parent);
        if (parent == NodeIndex::kAbsent) {
            return "net " + net.name + " has an edge to a parent outside it (see --check)";
        }
        // Lengths from the tree file's exact coordinates, in net-file units.
        double dx =
            double(std::llabs(std::int64_t{node.x} - net.nodes[parent].x)) / kTreeUnitsPerNetUnit;
        double dy =
            double(std::llabs(std::int64_t{node.y} - net.nodes[parent].y)) / kTreeUnitsPerNetUnit;
        if (pins.reaches != nullptr) {
            // A jog across x crosses the vertical layer's tracks, one across y the
            // horizontal layer's.
            foldJog(network, pins.reaches, parent, i, kJogTracks * wire.verticalPitch,
                    kJogTracks * wire.horizontalPitch, dx, dy);
        }
        const Legs legs = legsOf(wire, net.nodes[parent], node, dx, dy, network);
        const double c = legs.horizontalFarads + legs.verticalFarads;
        network.total += c;
        if (vias) {
            wireEdge(wire, layers, parent, i, legs, network);
            continue;
        }
        network.resistors.push_back(
            {parent, i, wire.horizontalResistance * dx + wire.verticalResistance * dy});
        network.capacitance[parent] += c / 2;
        network.capacitance[i] += c / 2;
    }
    // Reaching each pin from the wire.
    if (wire.pinCapacitance > 0) {
        for (const std::size_t i : net.pinNodes) network.capacitance[i] += wire.pinCapacitance;
        network.total += wire.pinCapacitance * double(net.pinNodes.size());
    }
    return withinRange(net, network);
}

std::optional<std::string> wireDelays(const NamedTree& net, WireNetwork& network, double sinkLoad,
                                      std::vector<double>& delay) {
    std::size_t root = WireNetwork::kNoNode;
    for (const std::size_t i : net.pinNodes) {
        if (net.nodes[i].type == TreeNode::Type::source) {
            root = i;
            break;
        }
    }
    // Every pin but the Source carries a sink's load.
    network.load.assign(net.nodes.size(), 0);
    for (std::size_t i = 0; i < net.nodes.size(); ++i) {
        if (i != root && network.pinOfNode[i] != WireNetwork::kNoPin) network.load[i] = sinkLoad;
    }
    if (auto fault = elmoreDelays(network, root, network.load, network.elmore, delay)) {
        return "net " + net.name + ": " + *fault;
    }
    return std::nullopt;
}
