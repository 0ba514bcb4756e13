#include "design/design_netlist.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "spef/spef_names.h"

namespace {

bool plainStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool plainRest(char c) {
    return plainStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool isKeyword(std::string_view name) {
    static const std::set<std::string_view> kKeywords = {
        "always", "and",       "assign",     "begin",    "buf",         "case", "default", "else",
        "end",    "endcase",   "endmodule",  "for",      "function",    "if",   "initial", "inout",
        "input",  "integer",   "module",     "nand",     "nor",         "not",  "or",      "output",
        "reg",    "supply0",   "supply1",    "tri",      "wire",        "xnor", "xor",     "wand",
        "wor",    "parameter", "localparam", "generate", "endgenerate", "task", "endtask"};
    return kKeywords.count(name) != 0;
}

// A bus bit "BASE[digits]" (the bracket not escaped in the DEF): BASE and
// the bit; nothing for any other name.
std::optional<std::pair<std::string_view, long>> busBitOf(std::string_view name) {
    const std::size_t open = busBitAt(name);
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    if (digits.size() > 9) return std::nullopt;
    return std::make_pair(name.substr(0, open), std::stol(std::string(digits)));
}

const char* directionWord(PinDirection direction) {
    switch (direction) {
        case PinDirection::input:
            return "input";
        case PinDirection::output:
            return "output";
        default:
            return "inout";
    }
}

// The vectors: bus bases whose every bit is a bus bit (and, for ports, of one
// direction), with their widest range; every other name stands alone.
struct Vector {
    long msb = 0, lsb = 0;
    PinDirection direction = PinDirection::unknown;
    bool mixed = false;
};

}  // namespace

std::string verilogIdentifier(std::string_view defName) {
    const std::string name = withoutEscapes(defName);
    bool plain = !name.empty() && plainStart(name[0]);
    for (const char c : name) plain = plain && plainRest(c);
    if (plain && !isKeyword(name)) return name;
    return "\\" + name + " ";
}

void DesignNetlist::addPort(std::string_view name, PinDirection direction) {
    portNumbers_.emplace(std::string(name), static_cast<std::uint32_t>(ports_.size()));
    ports_.push_back({std::string(name), direction});
}

void DesignNetlist::addComponent(std::string_view name, std::string_view macro) {
    components_.push_back({std::string(name), std::string(macro)});
}

void DesignNetlist::beginNet(std::string_view name) {
    nets_.emplace_back(name);
}

void DesignNetlist::connectComponent(std::uint32_t component, std::string_view pin) {
    const auto [at, added] =
        pinNumbers_.try_emplace(std::string(pin), static_cast<std::uint32_t>(pinNames_.size()));
    if (added) pinNames_.emplace_back(pin);
    connections_.push_back({component, at->second, static_cast<std::uint32_t>(nets_.size() - 1)});
}

void DesignNetlist::connectPort(std::string_view port) {
    const auto found = portNumbers_.find(std::string(port));
    if (found == portNumbers_.end()) return;
    connections_.push_back(
        {kPort | found->second, 0, static_cast<std::uint32_t>(nets_.size() - 1)});
}

void DesignNetlist::write(OutputBuffer& out, const std::string& design) const {
    // Ports gathered into vectors where a bus's bits all agree.
    std::map<std::string, Vector, std::less<>> portVectors;
    std::set<std::string, std::less<>> scalarPorts;
    for (const Port& port : ports_) {
        if (const auto bit = busBitOf(port.name)) {
            auto [at, added] = portVectors.try_emplace(std::string(bit->first));
            Vector& v = at->second;
            if (added) {
                v = {bit->second, bit->second, port.direction, false};
            } else {
                v.msb = std::max(v.msb, bit->second);
                v.lsb = std::min(v.lsb, bit->second);
                v.mixed = v.mixed || v.direction != port.direction;
            }
        } else {
            scalarPorts.insert(port.name);
        }
    }
    for (auto& [base, v] : portVectors) v.mixed = v.mixed || scalarPorts.count(base) != 0;
    const auto portVector = [&](std::string_view name) -> const Vector* {
        const auto bit = busBitOf(name);
        if (!bit) return nullptr;
        const auto found = portVectors.find(bit->first);
        return found == portVectors.end() || found->second.mixed ? nullptr : &found->second;
    };
    // Nets that are not ports, gathered the same way.
    std::map<std::string, Vector, std::less<>> netVectors;
    std::set<std::string, std::less<>> scalarNets;
    const auto isPort = [&](const std::string& name) { return portNumbers_.count(name) != 0; };
    for (const std::string& net : nets_) {
        if (isPort(net)) continue;
        if (const auto bit = busBitOf(net)) {
            auto [at, added] = netVectors.try_emplace(std::string(bit->first));
            Vector& v = at->second;
            if (added) {
                v = {bit->second, bit->second, PinDirection::unknown, false};
            } else {
                v.msb = std::max(v.msb, bit->second);
                v.lsb = std::min(v.lsb, bit->second);
            }
        } else {
            scalarNets.insert(net);
        }
    }
    for (auto& [base, v] : netVectors) {
        v.mixed = scalarNets.count(base) != 0 || scalarPorts.count(base) != 0 ||
                  portVectors.count(base) != 0;
    }
    // How a net or port is named where it is used.
    const auto reference = [&](const std::string& name, bool port) {
        const auto bit = busBitOf(name);
        const Vector* v = nullptr;
        if (bit) {
            if (port) {
                v = portVector(name);
            } else {
                const auto found = netVectors.find(bit->first);
                if (found != netVectors.end() && !found->second.mixed) v = &found->second;
            }
        }
        if (v == nullptr) return verilogIdentifier(name);
        return verilogIdentifier(bit->first) + "[" + std::to_string(bit->second) + "]";
    };
    const auto range = [](const Vector& v) {
        std::string text(1, '[');
        text.append(std::to_string(v.msb)).append(":").append(std::to_string(v.lsb)).append("] ");
        return text;
    };

    // The module's header: each port, or vector, once.
    out.append("module ");
    out.append(verilogIdentifier(design.empty() ? std::string("top") : design));
    out.append(" (");
    std::set<std::string, std::less<>> listed;
    bool first = true;
    for (const Port& port : ports_) {
        const Vector* v = portVector(port.name);
        const std::string name = v != nullptr ? verilogIdentifier(busBitOf(port.name)->first)
                                              : verilogIdentifier(port.name);
        if (!listed.insert(name).second) continue;
        out.append(first ? "" : ", ");
        out.append(name);
        first = false;
    }
    out.append(");\n");
    listed.clear();
    for (const Port& port : ports_) {
        const Vector* v = portVector(port.name);
        const std::string name = v != nullptr ? verilogIdentifier(busBitOf(port.name)->first)
                                              : verilogIdentifier(port.name);
        if (!listed.insert(name).second) continue;
        out.append("  ");
        out.append(directionWord(port.direction));
        out.append(" ");
        if (v != nullptr) out.append(range(*v));
        out.append(name);
        out.append(";\n");
    }
    for (const auto& [base, v] : netVectors) {
        if (v.mixed) continue;
        out.append("  wire " + range(v) + verilogIdentifier(base) + ";\n");
    }
    for (const std::string& net : nets_) {
        if (isPort(net)) continue;
        const auto bit = busBitOf(net);
        if (bit) {
            const auto found = netVectors.find(bit->first);
            if (found != netVectors.end() && !found->second.mixed) continue;
        }
        out.append("  wire " + verilogIdentifier(net) + ";\n");
    }
    // A port on a net of another name is that net, by an assign.
    for (const Connection& c : connections_) {
        if ((c.owner & kPort) == 0) continue;
        const Port& port = ports_[c.owner & ~kPort];
        const std::string& net = nets_[c.net];
        if (net == port.name) continue;
        const std::string p = reference(port.name, true);
        const std::string n = reference(net, isPort(net));
        if (port.direction == PinDirection::input) {
            out.append("  assign " + n + " = " + p + ";\n");
        } else {
            out.append("  assign " + p + " = " + n + ";\n");
        }
    }
    // The instances, their connections in the DEF's order.
    std::vector<std::uint32_t> start(components_.size() + 1, 0);
    for (const Connection& c : connections_) {
        if ((c.owner & kPort) == 0) ++start[c.owner + 1];
    }
    for (std::size_t i = 0; i < components_.size(); ++i) start[i + 1] += start[i];
    std::vector<const Connection*> byComponent(start.back());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (const Connection& c : connections_) {
            if ((c.owner & kPort) == 0) byComponent[fill[c.owner]++] = &c;
        }
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        out.append("  ");
        out.append(verilogIdentifier(components_[i].macro));
        out.append(" ");
        out.append(verilogIdentifier(components_[i].name));
        out.append(" (");
        for (std::uint32_t k = start[i]; k < start[i + 1]; ++k) {
            const Connection& c = *byComponent[k];
            out.append(k == start[i] ? "." : ", .");
            out.append(verilogIdentifier(pinNames_[c.pin]));
            out.append("(");
            out.append(reference(nets_[c.net], isPort(nets_[c.net])));
            out.append(")");
        }
        out.append(");\n");
    }
    out.append("endmodule\n");
}
