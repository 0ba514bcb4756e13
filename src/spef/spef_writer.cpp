#include "spef/spef_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "spef/spef_names.h"
#include "tree/tree_figures.h"

namespace {

// Enough digits that delays computed from the file agree with the report's.
void appendNumber(OutputBuffer& out, double value) {
    char* const start = out.reserve(40);
    const auto written = std::to_chars(start, start + 40, value, std::chars_format::general, 12);
    out.commit(written.ptr);
}

// How a pin stands in the *CONN section: a port of the design (a net-file
// name "PIN/P", or one without '/'), or a pin of an instance ("INST/PIN",
// split at the last '/').
struct SpefPin {
    bool port = false;
    std::string node;  // "P" or "INST:PIN", escaped; empty when it cannot be
};

SpefPin spefPinOf(std::string_view name) {
    if (name.rfind("PIN/", 0) == 0) return {true, spefName(name.substr(4)).value_or("")};
    const auto slash = name.rfind('/');
    if (slash == std::string_view::npos) return {true, spefName(name).value_or("")};
    const auto instance = spefName(name.substr(0, slash), SpefNameRole::instance);
    const auto pin = spefName(name.substr(slash + 1));
    if (!instance || !pin) return {false, ""};
    return {false, *instance + ":" + *pin};
}

std::string unreadable(const NamedTree& net, std::string_view name) {
    return "net " + net.name + ": the name " + std::string(name) +
           " holds a byte outside printable ASCII (a space, a control character or UTF-8), "
           "which no timing analyser reads back as the same name";
}

// How a pin stands in *CONN: its direction where the design gave one, else
// from its role in the net (a port that drives the net is an input of the
// design; an instance pin that drives it is the cell's output).
const char* connDirection(PinDirection direction, bool port, bool source) {
    switch (direction) {
        case PinDirection::input:
            return " I\n";
        case PinDirection::output:
            return " O\n";
        case PinDirection::inout:
            return " B\n";
        case PinDirection::unknown:
            break;
    }
    return port == source ? " I\n" : " O\n";
}

constexpr std::size_t kNoPin = SIZE_MAX;

void appendCount(OutputBuffer& out, std::size_t value) {
    char* const start = out.reserve(24);
    out.commit(std::to_chars(start, start + 24, value).ptr);
}

// What writeSpefNet needs for one net, kept by each thread from net to net.
struct Scratch {
    struct Edge {
        std::size_t from, to;
        double resistance;
    };
    std::vector<SpefPin> pins;
    std::vector<std::size_t> pinOfNode;
    std::vector<std::size_t> branchNumber;
    std::vector<std::string_view> sorted;
    std::vector<std::pair<std::int32_t, std::size_t>> byNumber;
    std::vector<Edge> edges;
    std::vector<double> capacitance;  // a node's; with vias, wire nodes after the tree's
    std::vector<std::array<std::size_t, 2>> wireNodes;  // a tree node's, horizontal and vertical
};

constexpr std::size_t kNoNode = SIZE_MAX;
enum Layer { kHorizontal = 0, kVertical = 1 };

std::size_t newNode(Scratch& scratch) {
    scratch.capacitance.push_back(0);
    return scratch.capacitance.size() - 1;
}

// Tree node i's wire node on `layer`, made when first asked for: a pin on
// that layer (or of an unknown layer) is its own; another pin reaches it
// through the vias from its layer; a branch point's second one is joined to
// its first by the bend's vias.
std::optional<std::string> wireNode(const NamedTree& net, const WireValues& wire,
                                    const std::int16_t* layers, std::size_t i, Layer layer,
                                    Scratch& scratch, std::size_t& node) {
    auto& nodes = scratch.wireNodes[i];
    if (nodes[layer] != kNoNode) {
        node = nodes[layer];
        return std::nullopt;
    }
    const std::size_t pin = scratch.pinOfNode[i];
    if (pin != kNoPin) {
        const std::int16_t at = layers != nullptr ? layers[pin] : -1;
        const auto& to = layer == kHorizontal ? wire.vias.toHorizontal : wire.vias.toVertical;
        const double ohms = at >= 0 && std::size_t(at) < to.size() ? to[std::size_t(at)] : 0;
        if (std::isnan(ohms)) {
            const auto& missing =
                layer == kHorizontal ? wire.vias.missingToHorizontal : wire.vias.missingToVertical;
            return "net " + net.name + ": the vias of pin " + net.pinNames[pin] +
                   " pass the CUT layer " + missing[std::size_t(at)] +
                   ", which has no RESISTANCE (give it with --layer-rc FILE: 'cut " +
                   missing[std::size_t(at)] + " R_OHM_PER_CUT')";
        }
        if (ohms == 0) {
            nodes[layer] = i;
        } else {
            nodes[layer] = newNode(scratch);
            scratch.edges.push_back({i, nodes[layer], ohms});
        }
    } else {
        nodes[layer] = newNode(scratch);
        const std::size_t other = nodes[1 - layer];
        if (other != kNoNode) scratch.edges.push_back({other, nodes[layer], wire.vias.bend});
    }
    node = nodes[layer];
    return std::nullopt;
}

// An edge of the tree on its layers: horizontal from the parent, then
// vertical to the child, the bend's vias between; half of each part's
// capacitance at each of its ends.
std::optional<std::string> wireEdge(const NamedTree& net, const WireValues& wire,
                                    const std::int16_t* layers, std::size_t parent,
                                    std::size_t child, double dx, double dy, Scratch& scratch) {
    std::size_t from = 0;
    std::size_t to = 0;
    const auto part = [&](std::size_t a, std::size_t b, double ohms, double farads) {
        scratch.edges.push_back({a, b, ohms});
        scratch.capacitance[a] += farads / 2;
        scratch.capacitance[b] += farads / 2;
    };
    if (dx > 0 && dy > 0) {
        if (auto fault = wireNode(net, wire, layers, parent, kHorizontal, scratch, from))
            return fault;
        const std::size_t bendH = newNode(scratch);
        part(from, bendH, wire.horizontalResistance * dx, wire.horizontalCapacitance * dx);
        const std::size_t bendV = newNode(scratch);
        scratch.edges.push_back({bendH, bendV, wire.vias.bend});
        if (auto fault = wireNode(net, wire, layers, child, kVertical, scratch, to)) return fault;
        part(bendV, to, wire.verticalResistance * dy, wire.verticalCapacitance * dy);
        return std::nullopt;
    }
    const Layer layer = dy > 0 ? kVertical : kHorizontal;  // pins at one place: horizontal
    if (auto fault = wireNode(net, wire, layers, parent, layer, scratch, from)) return fault;
    if (auto fault = wireNode(net, wire, layers, child, layer, scratch, to)) return fault;
    const bool vertical = layer == kVertical;
    part(from, to, (vertical ? wire.verticalResistance : wire.horizontalResistance) * (dx + dy),
         (vertical ? wire.verticalCapacitance : wire.horizontalCapacitance) * (dx + dy));
    return std::nullopt;
}

}  // namespace

void writeSpefHeader(OutputBuffer& out, std::string_view circuit, std::string_view date) {
    out.append("*SPEF \"IEEE 1481-1998\"\n*DESIGN \"");
    out.append(spefQuoted(circuit));
    out.append("\"\n*DATE \"");
    out.append(date);
    out.append("\"\n*VENDOR \"velmora\"\n*PROGRAM \"velmora\"\n*VERSION \"" VELMORA_VERSION
               "\"\n*DESIGN_FLOW \"PIN_CAP NONE\"\n*DIVIDER /\n*DELIMITER :\n*BUS_DELIMITER [ ]\n"
               "*T_UNIT 1 PS\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n*L_UNIT 1 HENRY\n\n");
}

std::optional<std::string> writeSpefNet(OutputBuffer& out, const NamedTree& net,
                                        const WireValues& wire, const PinDirection* directions,
                                        const std::int16_t* layers) {
    if (net.pinNames.size() < 2) return std::nullopt;
    const std::size_t n = net.nodes.size();
    // Each thread keeps its arrays from net to net.
    thread_local Scratch scratch;
    const auto escapedNet = spefName(net.name);
    if (!escapedNet) return unreadable(net, net.name);
    const std::string& netName = *escapedNet;

    // Node names: pins by their names, branch points NET:1, NET:2, ...
    scratch.pins.resize(net.pinNames.size());
    scratch.pinOfNode.assign(n, kNoPin);
    for (std::size_t k = 0; k < net.pinNames.size(); ++k) {
        scratch.pins[k] = spefPinOf(net.pinNames[k]);
        if (scratch.pins[k].node.empty()) return unreadable(net, net.pinNames[k]);
        scratch.pinOfNode[net.pinNodes[k]] = k;
    }
    scratch.branchNumber.assign(n, 0);
    std::size_t internal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (scratch.pinOfNode[i] == kNoPin) scratch.branchNumber[i] = ++internal;
    }
    // Two pins of one name would be one node: refused.
    scratch.sorted.clear();
    for (const SpefPin& pin : scratch.pins) scratch.sorted.push_back(pin.node);
    std::sort(scratch.sorted.begin(), scratch.sorted.end());
    const auto twice = std::adjacent_find(scratch.sorted.begin(), scratch.sorted.end());
    if (twice != scratch.sorted.end()) {
        return "net " + net.name + " names the pin " + std::string(*twice) +
               " twice: a SPEF net names each pin once";
    }
    const bool vias = wire.vias.active;
    // Tree nodes first; with vias, wire nodes after them (and branch points
    // have only those).
    const auto writeNode = [&](std::size_t i) {
        if (i < n && scratch.pinOfNode[i] != kNoPin) {
            out.append(scratch.pins[scratch.pinOfNode[i]].node);
        } else {
            out.append(netName);
            out.append(":");
            appendCount(out, i < n ? scratch.branchNumber[i] : i - n + 1);
        }
    };

    // Edges by parent number; half of each edge's capacitance at each end.
    scratch.byNumber.resize(n);
    for (std::size_t i = 0; i < n; ++i) scratch.byNumber[i] = {net.nodes[i].number, i};
    std::sort(scratch.byNumber.begin(), scratch.byNumber.end());
    scratch.edges.clear();
    scratch.capacitance.assign(n, 0.0);
    if (vias) scratch.wireNodes.assign(n, {kNoNode, kNoNode});
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TreeNode& node = net.nodes[i];
        if (node.parent == 0) continue;
        const auto found = std::lower_bound(scratch.byNumber.begin(), scratch.byNumber.end(),
                                            std::make_pair(node.parent, std::size_t{0}));
        if (found == scratch.byNumber.end() || found->first != node.parent) {
            return "net " + net.name + " has an edge to a parent outside it (see --check)";
        }
        const std::size_t parent = found->second;
        // Lengths from the tree file's exact coordinates, in net-file units.
        const double dx =
            double(std::llabs(std::int64_t{node.x} - net.nodes[parent].x)) / kTreeUnitsPerNetUnit;
        const double dy =
            double(std::llabs(std::int64_t{node.y} - net.nodes[parent].y)) / kTreeUnitsPerNetUnit;
        const double c = wire.horizontalCapacitance * dx + wire.verticalCapacitance * dy;
        total += c;
        if (vias) {
            if (auto fault = wireEdge(net, wire, layers, parent, i, dx, dy, scratch)) return fault;
            continue;
        }
        scratch.edges.push_back(
            {parent, i, wire.horizontalResistance * dx + wire.verticalResistance * dy});
        scratch.capacitance[parent] += c / 2;
        scratch.capacitance[i] += c / 2;
    }

    out.append("*D_NET ");
    out.append(netName);
    out.append(" ");
    appendNumber(out, total);
    out.append("\n\n*CONN\n");
    for (std::size_t k = 0; k < scratch.pins.size(); ++k) {
        const bool source = net.nodes[net.pinNodes[k]].type == TreeNode::Type::source;
        const SpefPin& pin = scratch.pins[k];
        out.append(pin.port ? "*P " : "*I ");
        out.append(pin.node);
        out.append(connDirection(directions != nullptr ? directions[k] : PinDirection::unknown,
                                 pin.port, source));
    }
    out.append("\n*CAP\n");
    std::size_t written = 0;
    for (std::size_t i = 0; i < scratch.capacitance.size(); ++i) {
        if (vias && i < n && scratch.pinOfNode[i] == kNoPin) continue;
        appendCount(out, ++written);
        out.append(" ");
        writeNode(i);
        out.append(" ");
        appendNumber(out, scratch.capacitance[i]);
        out.append("\n");
    }
    out.append("\n*RES\n");
    for (std::size_t e = 0; e < scratch.edges.size(); ++e) {
        appendCount(out, e + 1);
        out.append(" ");
        writeNode(scratch.edges[e].from);
        out.append(" ");
        writeNode(scratch.edges[e].to);
        out.append(" ");
        appendNumber(out, scratch.edges[e].resistance);
        out.append("\n");
    }
    out.append("*END\n\n");
    return std::nullopt;
}
