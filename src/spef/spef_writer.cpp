/*
 * Turns a net's routing tree into SPEF text: a header with an optional *NAME_MAP, then a *D_NET
 * section for each net. SpefNetWriter::write spells the net and pin names and builds the wire
 * network before it appends anything, so a net refused by either step leaves no partial section in
 * the output. Those steps leave their results in members, which writeConnections, writeParasitics
 * and writeNode then read; the order of calls in write therefore matters. The members are refilled
 * for every net written.
 */
#include "spef/spef_writer.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "design/name_spelling.h"
#include "design/name_text.h"
#include "parasitics/wire_network.h"
#include "spef/spef_names.h"

namespace {

// Enough digits that delays computed from the file agree with the report's.
void appendNumber(OutputBuffer& out, double value) {
    // Twelve significant digits with sign, point and exponent take about 20 characters, so
    // to_chars cannot run out of the 40 reserved.
    char* const start = out.reserve(40);
    const auto written = std::to_chars(start, start + 40, value, std::chars_format::general, 12);
    out.commit(written.ptr);
}

// "*K", the *NAME_MAP's index K (built by appending: GCC 12 warns, wrongly,
// on "*" + text).
std::string mapIndexText(std::size_t index) {
    std::string text(1, '*');
    text.append(std::to_string(index));
    return text;
}

// A name as the SPEF writes it: through the *NAME_MAP where the design's
// spelling puts it there, a bus bit only where it spells one.
std::optional<std::string> spelled(std::string_view name, bool bit, const NameSpelling* names) {
    if (names != nullptr) {
        // An index of 0 means the name is not in the map; real indexes start at 1, matching the k
        // + 1 that writeSpefHeader prints.
        if (const std::size_t index = names->mapIndex(name)) return mapIndexText(index);
    }
    // A leading '*' would read as a *NAME_MAP index.
    if (startsWithStar(name)) return std::nullopt;
    return spefName(name, bit ? SpefNameRole::net : SpefNameRole::instance);
}

SpefPin spefPinOf(std::string_view name, const NameSpelling* names) {
    // "PIN/A" and "clk" are ports, with nodes "A" and "clk"; "u1/u2/Z" is pin Z of instance u1/u2,
    // because the split is at the last '/'.
    const bool port = name.rfind("PIN/", 0) == 0 || name.rfind('/') == std::string_view::npos;
    if (port) {
        const std::string_view p = name.rfind("PIN/", 0) == 0 ? name.substr(4) : name;
        const bool bit = names == nullptr || names->vectorBit(p, true);
        // An empty node marks a name that could not be spelled; nameNodes tests for it and refuses
        // the net.
        return {true, spelled(p, bit, names).value_or("")};
    }
    const auto slash = name.rfind('/');
    const std::string_view owner = name.substr(0, slash);
    const auto instance = spelled(names != nullptr ? names->instance(owner) : owner, false, names);
    // Only the instance part may become a *NAME_MAP index; the pin's own name is always spelled
    // out after the ':'.
    const auto pin = spefName(name.substr(slash + 1));
    if (!instance || !pin) return {false, ""};
    return {false, *instance + ":" + *pin};
}

std::string unreadable(const NamedTree& net, std::string_view name) {
    if (!name.empty() && name[0] == '*') {
        return "net " + net.name + ": the name " + std::string(name) +
               " starts with '*', which SPEF reads as a *NAME_MAP index (an import from a DEF "
               "writes such names through the *NAME_MAP)";
    }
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
    // Equal flags mean an input: a port that drives the net (true, true) or an instance pin that
    // is driven (false, false). A driven port or a driving instance pin differs and gives O.
    return port == source ? " I\n" : " O\n";
}

void appendCount(OutputBuffer& out, std::size_t value) {
    char* const start = out.reserve(24);
    out.commit(std::to_chars(start, start + 24, value).ptr);
}

}  // namespace

void writeSpefHeader(OutputBuffer& out, std::string_view circuit, std::string_view date,
                     const NameSpelling* names) {
    out.append("*SPEF \"IEEE 1481-1998\"\n*DESIGN \"");
    out.append(spefQuoted(circuit));
    out.append("\"\n*DATE \"");
    out.append(date);
    // The units declared here fix the meaning of every later number: appendNumber prints the
    // network's values unconverted, so they must already be in femtofarads and ohms.
    out.append("\"\n*VENDOR \"velmora\"\n*PROGRAM \"velmora\"\n*VERSION \"" VELMORA_VERSION
               "\"\n*DESIGN_FLOW \"PIN_CAP NONE\"\n*DIVIDER /\n*DELIMITER :\n*BUS_DELIMITER [ ]\n"
               "*T_UNIT 1 PS\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n*L_UNIT 1 HENRY\n\n");
    if (names == nullptr || names->nameMap().empty()) return;
    out.append("*NAME_MAP\n");
    for (std::size_t k = 0; k < names->nameMap().size(); ++k) {
        const std::string& name = names->nameMap()[k];
        // An entry does not say whether it names a port, so it counts as a bus bit if vectorBit
        // accepts it either way.
        const bool bit = names->vectorBit(name, true) || names->vectorBit(name, false);
        const auto spelledName = spefName(name, bit ? SpefNameRole::net : SpefNameRole::instance);
        if (!spelledName) continue;  // refused where the name is written
        // The index is the entry's position, not a count of lines written: a skipped entry leaves
        // a gap, and later names keep the index that mapIndex gives them.
        out.append(mapIndexText(k + 1));
        out.append(" ");
        out.append(*spelledName);
        out.append("\n");
    }
    out.append("\n");
}

// Names the net and its pins; what keeps them from SPEF, else nothing.
std::optional<std::string> SpefNetWriter::nameNodes(const NamedTree& net) {
    const std::string_view name = names_ != nullptr ? names_->net(net.name) : net.name;
    const bool bit = names_ == nullptr || names_->vectorBit(name, names_->portsOwnNet(net.name));
    const auto escaped = spelled(name, bit, names_);
    if (!escaped) return unreadable(net, name);
    netName_ = *escaped;
    // Pins by their names, branch points NET:1, NET:2, ...
    pins_.resize(net.pinNames.size());
    for (std::size_t k = 0; k < net.pinNames.size(); ++k) {
        pins_[k] = spefPinOf(net.pinNames[k], names_);
        if (pins_[k].node.empty()) return unreadable(net, net.pinNames[k]);
    }
    // Two pins of one name would be one node: refused.
    sorted_.clear();
    // The views point into the strings of pins_, so they are gathered only after the loop above
    // has finished changing it.
    for (const SpefPin& pin : pins_) sorted_.push_back(pin.node);
    // Sorting puts equal nodes side by side for adjacent_find. Spelled nodes are compared, not the
    // net's own names, so "PIN/A" and "A" clash as well: both become the port node "A".
    std::sort(sorted_.begin(), sorted_.end());
    const auto twice = std::adjacent_find(sorted_.begin(), sorted_.end());
    if (twice != sorted_.end()) {
        return "net " + net.name + " names the pin " + std::string(*twice) +
               " twice: a SPEF net names each pin once";
    }
    return std::nullopt;
}

// A node by its SPEF name: tree nodes first; with vias, wire nodes after
// them (and branch points have only those).
void SpefNetWriter::writeNode(OutputBuffer& out, std::size_t i, std::size_t treeNodes) const {
    if (i < treeNodes && network_.pinOfNode[i] != WireNetwork::kNoPin) {
        out.append(pins_[network_.pinOfNode[i]].node);
    } else {
        out.append(netName_);
        out.append(":");
        // Both numberings start at 1. With 5 tree nodes, index 7 is wire node 7 - 5 + 1 = 3,
        // written NET:3; a branch point uses the number that write gave it.
        appendCount(out, i < treeNodes ? branchNumber_[i] : i - treeNodes + 1);
    }
}

void SpefNetWriter::writeConnections(OutputBuffer& out, const NamedTree& net,
                                     const PinDirection* directions) const {
    out.append("*D_NET ");
    out.append(netName_);
    out.append(" ");
    appendNumber(out, network_.total);
    out.append("\n\n*CONN\n");
    for (std::size_t k = 0; k < pins_.size(); ++k) {
        // pinNodes runs parallel to pinNames, and so to pins_; `directions`, when given, must have
        // an entry for each pin in the same order.
        const bool source = net.nodes[net.pinNodes[k]].type == TreeNode::Type::source;
        const SpefPin& pin = pins_[k];
        out.append(pin.port ? "*P " : "*I ");
        out.append(pin.node);
        out.append(connDirection(directions != nullptr ? directions[k] : PinDirection::unknown,
                                 pin.port, source));
    }
}

void SpefNetWriter::writeParasitics(OutputBuffer& out, std::size_t treeNodes) const {
    out.append("\n*CAP\n");
    // Counts lines written rather than nodes, so that skipped nodes leave no gap: if node 2 is
    // skipped, node 3 still gets number 3.
    std::size_t written = 0;
    for (std::size_t i = 0; i < network_.capacitance.size(); ++i) {
        if (wire_.vias.active && i < treeNodes && network_.pinOfNode[i] == WireNetwork::kNoPin)
            continue;
        appendCount(out, ++written);
        out.append(" ");
        writeNode(out, i, treeNodes);
        out.append(" ");
        appendNumber(out, network_.capacitance[i]);
        out.append("\n");
    }
    out.append("\n*RES\n");
    for (std::size_t e = 0; e < network_.resistors.size(); ++e) {
        appendCount(out, e + 1);
        out.append(" ");
        writeNode(out, network_.resistors[e].from, treeNodes);
        out.append(" ");
        writeNode(out, network_.resistors[e].to, treeNodes);
        out.append(" ");
        appendNumber(out, network_.resistors[e].ohms);
        out.append("\n");
    }
    out.append("*END\n\n");
}

std::optional<std::string> SpefNetWriter::write(OutputBuffer& out, const NamedTree& net,
                                                const PinDirection* directions,
                                                const NetPins& pins) {
    // Too few pins is reported as no fault, so the caller gets the same result as for a written
    // net.
    if (net.pinNames.size() < 2) return std::nullopt;
    if (auto fault = nameNodes(net)) return fault;
    if (auto fault = buildWireNetwork(net, wire_, pins, network_)) return fault;
    const std::size_t n = net.nodes.size();
    // Must follow buildWireNetwork, since pinOfNode tells pins from branch points. Pins keep 0 and
    // branch points count up: pin, branch, pin, branch gives 0, 1, 0, 2.
    branchNumber_.assign(n, 0);
    std::size_t internal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (network_.pinOfNode[i] == WireNetwork::kNoPin) branchNumber_[i] = ++internal;
    }
    writeConnections(out, net, directions);
    writeParasitics(out, n);
    return std::nullopt;
}

std::optional<std::string> writeSpefNet(OutputBuffer& out, const NamedTree& net,
                                        const WireValues& wire, const PinDirection* directions,
                                        const std::int16_t* layers) {
    // A writer made for a single call keeps no arrays between nets; for many nets, one
    // SpefNetWriter reused saves those allocations.
    SpefNetWriter writer(wire, nullptr);
    return writer.write(out, net, directions, {layers, nullptr});
}
