#include "spef/spef_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "spef/spef_names.h"
#include "tree/tree_figures.h"

namespace {

// Enough digits that delays computed from the file agree with the report's.
void appendNumber(OutputBuffer& out, double value) {
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%.12g", value);
    out.append(std::string_view(text, static_cast<std::size_t>(length)));
}

// How a pin stands in the *CONN section: a port of the design (a net-file
// name "PIN/P", or one without '/'), or a pin of an instance ("INST/PIN",
// split at the last '/').
struct SpefPin {
    bool port = false;
    std::string node;  // "P" or "INST:PIN", escaped
};

SpefPin spefPinOf(std::string_view name) {
    if (name.rfind("PIN/", 0) == 0) return {true, spefName(name.substr(4))};
    const auto slash = name.rfind('/');
    if (slash == std::string_view::npos) return {true, spefName(name)};
    return {false, spefName(name.substr(0, slash)) + ":" + spefName(name.substr(slash + 1))};
}

}  // namespace

void writeSpefHeader(OutputBuffer& out, std::string_view circuit, std::string_view date) {
    out.append("*SPEF \"IEEE 1481-1998\"\n*DESIGN \"");
    out.append(circuit);
    out.append("\"\n*DATE \"");
    out.append(date);
    out.append("\"\n*VENDOR \"velmora\"\n*PROGRAM \"velmora\"\n*VERSION \"" VELMORA_VERSION
               "\"\n*DESIGN_FLOW \"PIN_CAP NONE\"\n*DIVIDER /\n*DELIMITER :\n*BUS_DELIMITER [ ]\n"
               "*T_UNIT 1 PS\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n*L_UNIT 1 HENRY\n\n");
}

std::optional<std::string> writeSpefNet(OutputBuffer& out, const NamedTree& net,
                                        const WireValues& wire) {
    if (net.pinNames.size() < 2) return std::nullopt;
    const std::size_t n = net.nodes.size();
    const std::string netName = spefName(net.name);

    // Node names: pins by their names, branch points NET:1, NET:2, ...
    std::vector<std::string> names(n);
    std::vector<SpefPin> pins;
    pins.reserve(net.pinNames.size());
    for (std::size_t k = 0; k < net.pinNames.size(); ++k) {
        pins.push_back(spefPinOf(net.pinNames[k]));
        names[net.pinNodes[k]] = pins.back().node;
    }
    std::size_t internal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (net.nodes[i].type == TreeNode::Type::steiner) {
            names[i] = netName + ":" + std::to_string(++internal);
        }
    }
    std::unordered_set<std::string_view> seen;
    for (const std::string& name : names) {
        if (!seen.insert(name).second) {
            return "net " + net.name + " names the pin " + name +
                   " twice: a SPEF net names each pin once";
        }
    }

    // Edges by parent number; half of each edge's capacitance at each end.
    std::vector<std::pair<std::int32_t, std::size_t>> byNumber(n);
    for (std::size_t i = 0; i < n; ++i) byNumber[i] = {net.nodes[i].number, i};
    std::sort(byNumber.begin(), byNumber.end());
    struct Edge {
        std::size_t from, to;
        double resistance;
    };
    std::vector<Edge> edges;
    std::vector<double> capacitance(n, 0.0);
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TreeNode& node = net.nodes[i];
        if (node.parent == 0) continue;
        const auto found = std::lower_bound(byNumber.begin(), byNumber.end(),
                                            std::make_pair(node.parent, std::size_t{0}));
        if (found == byNumber.end() || found->first != node.parent) {
            return "net " + net.name + " has an edge to a parent outside it (see --check)";
        }
        const std::size_t parent = found->second;
        // Lengths from the tree file's exact coordinates, in net-file units.
        const double dx =
            double(std::llabs(std::int64_t{node.x} - net.nodes[parent].x)) / kTreeUnitsPerNetUnit;
        const double dy =
            double(std::llabs(std::int64_t{node.y} - net.nodes[parent].y)) / kTreeUnitsPerNetUnit;
        const double c = wire.horizontalCapacitance * dx + wire.verticalCapacitance * dy;
        edges.push_back({parent, i, wire.horizontalResistance * dx + wire.verticalResistance * dy});
        capacitance[parent] += c / 2;
        capacitance[i] += c / 2;
        total += c;
    }

    out.append("*D_NET ");
    out.append(netName);
    out.append(" ");
    appendNumber(out, total);
    out.append("\n\n*CONN\n");
    for (std::size_t k = 0; k < pins.size(); ++k) {
        const bool source = net.nodes[net.pinNodes[k]].type == TreeNode::Type::source;
        out.append(pins[k].port ? "*P " : "*I ");
        out.append(pins[k].node);
        // A port that drives the net is an input of the design; an instance
        // pin that drives it is the cell's output.
        out.append(pins[k].port == source ? " I\n" : " O\n");
    }
    out.append("\n*CAP\n");
    for (std::size_t i = 0; i < n; ++i) {
        out.append(std::to_string(i + 1));
        out.append(" ");
        out.append(names[i]);
        out.append(" ");
        appendNumber(out, capacitance[i]);
        out.append("\n");
    }
    out.append("\n*RES\n");
    for (std::size_t e = 0; e < edges.size(); ++e) {
        out.append(std::to_string(e + 1));
        out.append(" ");
        out.append(names[edges[e].from]);
        out.append(" ");
        out.append(names[edges[e].to]);
        out.append(" ");
        appendNumber(out, edges[e].resistance);
        out.append("\n");
    }
    out.append("*END\n\n");
    return std::nullopt;
}
