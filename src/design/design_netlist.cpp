/*
 * Collects a design's ports, components, nets and connections call by call, then writes them out
 * as one structural Verilog module. Connections refer to components, ports, nets and pin names by
 * their index in the lists gathered here, and a connection belongs to the net begun last, so a net
 * must be begun before its pins are connected. The writing step runs once everything is gathered,
 * since a vector's range depends on all of its bits. It puts out the declarations first, then the
 * extra wires, the assigns and at last the instances. Each name passes through the shared spelling
 * object and the identifier helpers, so that a declaration and its uses are spelled alike.
 */
#include "design/design_netlist.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "design/name_text.h"

namespace {

// The ranges are spelled out rather than taken from isalpha, so the answer doesn't depend on the
// locale and bytes outside ASCII are never plain.
bool plainStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Digits and '$' are allowed only after the first character: "n1$a" is plain, while "1n" and "$n"
// are not and need the escaped form.
bool plainRest(char c) {
    return plainStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// The keywords of IEEE 1364-2005 (Verilog), which a name is never written as.
bool isKeyword(std::string_view name) {
    // Built on the first call and kept. The views point at string literals, which live as long as
    // the program. The match is case-sensitive, as Verilog is, so "wire" is a keyword but "Wire"
    // is an ordinary name.
    static const std::set<std::string_view> kKeywords = {"always",
                                                         "and",
                                                         "assign",
                                                         "automatic",
                                                         "begin",
                                                         "buf",
                                                         "bufif0",
                                                         "bufif1",
                                                         "case",
                                                         "casex",
                                                         "casez",
                                                         "cell",
                                                         "cmos",
                                                         "config",
                                                         "deassign",
                                                         "default",
                                                         "defparam",
                                                         "design",
                                                         "disable",
                                                         "edge",
                                                         "else",
                                                         "end",
                                                         "endcase",
                                                         "endconfig",
                                                         "endfunction",
                                                         "endgenerate",
                                                         "endmodule",
                                                         "endprimitive",
                                                         "endspecify",
                                                         "endtable",
                                                         "endtask",
                                                         "event",
                                                         "for",
                                                         "force",
                                                         "forever",
                                                         "fork",
                                                         "function",
                                                         "generate",
                                                         "genvar",
                                                         "highz0",
                                                         "highz1",
                                                         "if",
                                                         "ifnone",
                                                         "incdir",
                                                         "include",
                                                         "initial",
                                                         "inout",
                                                         "input",
                                                         "instance",
                                                         "integer",
                                                         "join",
                                                         "large",
                                                         "liblist",
                                                         "library",
                                                         "localparam",
                                                         "macromodule",
                                                         "medium",
                                                         "module",
                                                         "nand",
                                                         "negedge",
                                                         "nmos",
                                                         "nor",
                                                         "noshowcancelled",
                                                         "not",
                                                         "notif0",
                                                         "notif1",
                                                         "or",
                                                         "output",
                                                         "parameter",
                                                         "pmos",
                                                         "posedge",
                                                         "primitive",
                                                         "pull0",
                                                         "pull1",
                                                         "pulldown",
                                                         "pullup",
                                                         "pulsestyle_onevent",
                                                         "pulsestyle_ondetect",
                                                         "rcmos",
                                                         "real",
                                                         "realtime",
                                                         "reg",
                                                         "release",
                                                         "repeat",
                                                         "rnmos",
                                                         "rpmos",
                                                         "rtran",
                                                         "rtranif0",
                                                         "rtranif1",
                                                         "scalared",
                                                         "showcancelled",
                                                         "signed",
                                                         "small",
                                                         "specify",
                                                         "specparam",
                                                         "strong0",
                                                         "strong1",
                                                         "supply0",
                                                         "supply1",
                                                         "table",
                                                         "task",
                                                         "time",
                                                         "tran",
                                                         "tranif0",
                                                         "tranif1",
                                                         "tri",
                                                         "tri0",
                                                         "tri1",
                                                         "triand",
                                                         "trior",
                                                         "trireg",
                                                         "unsigned",
                                                         "use",
                                                         "uwire",
                                                         "vectored",
                                                         "wait",
                                                         "wand",
                                                         "weak0",
                                                         "weak1",
                                                         "while",
                                                         "wire",
                                                         "wor",
                                                         "xnor",
                                                         "xor"};
    return kKeywords.count(name) != 0;
}

// A bus bit "BASE[digits]" (the bracket not escaped in the DEF): BASE and
// the bit; nothing for any other name.
std::optional<std::pair<std::string_view, long>> busBitOf(std::string_view name) {
    // The base returned is a view into the caller's name, so it must not outlive that text.
    const std::size_t open = busBitAt(name);
    if (open == std::string_view::npos) return std::nullopt;
    // The 2 takes off both brackets: for "data[12]", open is 4 and the size 8, so 8 - 4 - 2 = 2
    // characters are taken, "12".
    const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    // Nine digits give at most 999999999, which fits a 32-bit long, so std::stol can't overflow. A
    // longer number makes the name stand alone instead of being a bus bit.
    if (digits.size() > 9) return std::nullopt;
    return std::make_pair(name.substr(0, open), std::stol(std::string(digits)));
}

// A direction that is neither input nor output, unknown included, is declared inout.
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
    // Highest and lowest bit seen, both inclusive. The range is written high to low whatever order
    // the bits came in.
    long msb = 0, lsb = 0;
    PinDirection direction = PinDirection::unknown;
    // Set only for a cell's bus pins, when the cell also has a single pin named like the base.
    // Such a bus is then connected bit by bit under escaped names.
    bool mixed = false;
};

}  // namespace

// Gives a plain name as it is, and any other as a Verilog escaped identifier, which starts with a
// backslash and runs up to the next white space. So "a.b" becomes "\a.b " and the keyword "wire"
// becomes "\wire ".
std::string verilogIdentifier(std::string_view defName) {
    const std::string name = withoutEscapes(defName);
    // The emptiness test comes first because it guards the read of name[0].
    bool plain = !name.empty() && plainStart(name[0]);
    for (const char c : name) plain = plain && plainRest(c);
    if (plain && !isKeyword(name)) return name;
    // The closing space is part of the identifier: without it a following "[", ")" or ";" would be
    // read as more of the name. Callers must not trim it.
    return "\\" + name + " ";
}

// The number stored is the port's index in ports_, so it has to be taken before the push. For a
// repeated name emplace keeps the first number.
void DesignNetlist::addPort(std::string_view name, PinDirection direction) {
    portNumbers_.emplace(std::string(name), static_cast<std::uint32_t>(ports_.size()));
    ports_.push_back({std::string(name), direction});
    spelling_.addPort(name, direction);
}

// The spelling learns the instance's name even when only names are gathered. Otherwise the
// position in components_ is the number by which connections refer to the component. A null cell
// is accepted and means an instance without known bus pins.
void DesignNetlist::addComponent(std::string_view name, std::string_view macro, const Macro* cell) {
    spelling_.addInstance(name);
    if (!namesOnly_) components_.push_back({std::string(name), std::string(macro), cell});
}

// The net added here stays the current one until the next call: both connect methods attach to the
// last entry of nets_.
void DesignNetlist::beginNet(std::string_view name) {
    nets_.emplace_back(name);
    spelling_.addNet(name);
}

// `component` is an index in the order of the addComponent calls; writing uses it unchecked to
// place the connection in its instance's group.
void DesignNetlist::connectComponent(std::uint32_t component, std::string_view pin) {
    if (namesOnly_) return;
    // Each distinct pin name is stored once and connections carry its number, which keeps them
    // small when many instances share a cell. The size is read before the name is added, so it is
    // the index the new name will get.
    const auto [at, added] =
        pinNumbers_.try_emplace(std::string(pin), static_cast<std::uint32_t>(pinNames_.size()));
    if (added) pinNames_.emplace_back(pin);
    connections_.push_back({component, at->second, static_cast<std::uint32_t>(nets_.size() - 1)});
}

// The spelling is told of every port connection, even one whose port was never added; such a port
// gets no entry in connections_. Ports therefore have to be added before the nets that use them.
void DesignNetlist::connectPort(std::string_view port) {
    spelling_.connectPort(port);
    const auto found = portNumbers_.find(std::string(port));
    if (found == portNumbers_.end()) return;
    // The kPort bit marks the owner as a port, so ports and components share one field, and it
    // must be masked off before the rest is used as an index. The pin number 0 is only a filler,
    // which writing doesn't read for a port.
    connections_.push_back(
        {kPort | found->second, 0, static_cast<std::uint32_t>(nets_.size() - 1)});
}

namespace {

// The widest range of each vector's bits, by base.
void widen(std::map<std::string, Vector, std::less<>>& vectors, std::string_view name,
           PinDirection direction) {
    // The result is used without a test, so callers pass only names already known to be bus bits.
    const auto bit = busBitOf(name);
    auto [at, added] = vectors.try_emplace(std::string(bit->first));
    Vector& v = at->second;
    // The first bit sets both ends. Starting from the default 0 instead would turn bits 4 to 7
    // into [7:0]. Bits 3, 0 and 7 in turn give 3:3, 3:0 and 7:0. The direction is the first bit's
    // and later bits leave it alone.
    if (added) {
        v = {bit->second, bit->second, direction, false};
    } else {
        v.msb = std::max(v.msb, bit->second);
        v.lsb = std::min(v.lsb, bit->second);
    }
}

// Yields for example "[7:0] ", with the space that parts it from the name. A vector of a single
// bit 3 gives "[3:3] ".
std::string rangeText(const Vector& v) {
    std::string text(1, '[');
    text.append(std::to_string(v.msb)).append(":").append(std::to_string(v.lsb)).append("] ");
    return text;
}

using BusPins = std::map<std::string, Vector, std::less<>>;

// A name where it is used: a vector's bit as BASE[BIT], else the name.
std::string useOf(std::string_view name, bool vectorBit) {
    // A bracketed name that isn't part of a vector is escaped whole: "data[3]" becomes "\data[3]
    // ", a scalar of that name and not a bit select.
    if (!vectorBit) return verilogIdentifier(name);
    const auto bit = busBitOf(name);
    // The base is escaped on its own and the select stays outside: bit 3 of "a.b" gives "\a.b
    // [3]", where the space ends the escaped name. `vectorBit` must be true only for a name that
    // busBitOf accepts.
    return verilogIdentifier(bit->first) + "[" + std::to_string(bit->second) + "]";
}

// A cell's bus pins: each base whose every pin is a bit, with its range.
BusPins busPinsOf(const Macro& cell) {
    BusPins buses;
    // Pins whose names are not bits, kept aside to find bases that clash with them.
    std::set<std::string, std::less<>> scalars;
    for (const MacroPin& pin : cell.pins) {
        if (busBitOf(pin.name)) {
            widen(buses, pin.name, PinDirection::unknown);
        } else {
            scalars.insert(pin.name);
        }
    }
    // Done after all pins are seen, since the single pin may come after the bits. With pins A[0],
    // A[1] and A, the bus A is mixed.
    for (auto& [base, v] : buses) v.mixed = scalars.count(base) != 0;
    return buses;
}

}  // namespace

// Caches the bus pins by cell for one run of writing, so a cell used by many instances is analysed
// once. References handed out stay valid as cells are added, because an unordered_map doesn't move
// its elements.
struct DesignNetlist::CellBuses {
    std::unordered_map<const Macro*, BusPins> byCell;

    // None for an instance of a cell the LEF lacks.
    const BusPins& of(const Macro* cell) {
        const auto [at, added] = byCell.try_emplace(cell);
        // A null cell gets an entry too, which stays empty, so its pins are all written as single
        // ones.
        if (added && cell != nullptr) at->second = busPinsOf(*cell);
        return at->second;
    }
};

// How a net or port is named where it is used.
std::string DesignNetlist::reference(const std::string& net) const {
    // The flag tells the spelling which names are meant: true asks about ports, false about nets.
    // A net that a port declares takes the port's form; any other is first turned into its spelled
    // name, and the vector test is made on that name.
    if (spelling_.portsOwnNet(net)) return useOf(net, spelling_.vectorBit(net, true));
    const std::string_view name = spelling_.net(net);
    return useOf(name, spelling_.vectorBit(name, false));
}

// The module's header and its declarations: each port, or vector, once; the
// wires of the nets that no port declares.
void DesignNetlist::writeDeclarations(OutputBuffer& out, const std::string& design) const {
    // The ranges are gathered before anything is written, because a vector is declared at its
    // first bit while a later one may still widen it.
    std::map<std::string, Vector, std::less<>> portVectors;
    for (const Port& port : ports_) {
        if (spelling_.vectorBit(port.name, true)) widen(portVectors, port.name, port.direction);
    }
    // The name under which a port is declared: all bits of a vector yield the same base, so the
    // sets below let only the first through. Ports d[0], d[1] and clk list as "d, clk".
    const auto portName = [&](const Port& port) {
        return spelling_.vectorBit(port.name, true) ? verilogIdentifier(busBitOf(port.name)->first)
                                                    : verilogIdentifier(port.name);
    };
    out.append("module ");
    // An unnamed design becomes module "top".
    out.append(verilogIdentifier(design.empty() ? std::string("top") : design));
    out.append(" (");
    std::set<std::string, std::less<>> listed;
    bool first = true;
    for (const Port& port : ports_) {
        const std::string name = portName(port);
        if (!listed.insert(name).second) continue;
        out.append(first ? "" : ", ");
        out.append(name);
        first = false;
    }
    out.append(");\n");
    // The same set serves the second pass, and without this every port would count as already
    // declared.
    listed.clear();
    for (const Port& port : ports_) {
        const std::string name = portName(port);
        if (!listed.insert(name).second) continue;
        out.append("  ");
        out.append(directionWord(port.direction));
        out.append(" ");
        if (spelling_.vectorBit(port.name, true)) {
            // The range was gathered under the unescaped base, so the lookup uses that and not the
            // identifier; at() finds it because the first loop visited the same ports with the
            // same test.
            out.append(rangeText(portVectors.at(std::string(busBitOf(port.name)->first))));
        }
        out.append(name);
        out.append(";\n");
    }
    std::map<std::string, Vector, std::less<>> netVectors;
    for (const std::string& net : nets_) {
        // The port's own declaration already makes a net of that name, so a wire here would
        // declare it a second time.
        if (spelling_.portsOwnNet(net)) continue;
        const std::string_view name = spelling_.net(net);
        if (spelling_.vectorBit(name, false)) widen(netVectors, name, PinDirection::unknown);
    }
    // Vectors come out sorted by base, as the map holds them; the single wires after them keep the
    // order of the nets.
    for (const auto& [base, v] : netVectors) {
        out.append("  wire " + rangeText(v) + verilogIdentifier(base) + ";\n");
    }
    for (const std::string& net : nets_) {
        if (spelling_.portsOwnNet(net)) continue;
        const std::string_view name = spelling_.net(net);
        if (spelling_.vectorBit(name, false)) continue;
        out.append("  wire " + verilogIdentifier(name) + ";\n");
    }
}

// One instance: its connections in the DEF's order, a bus pin's bits as one
// vector where the first of them stood.
void DesignNetlist::writeInstance(OutputBuffer& out, const Component& component,
                                  const Connection* const* connections, std::size_t count,
                                  CellBuses& cellBuses) const {
    const BusPins& buses = cellBuses.of(component.cell);
    // Null means the pin is connected under its own name: it is no bus bit, its cell is unknown or
    // lacks that bus, or the bus is mixed.
    const auto busOf = [&](const std::string& pin) -> const Vector* {
        const auto bit = busBitOf(pin);
        if (!bit) return nullptr;
        const auto found = buses.find(bit->first);
        return found == buses.end() || found->second.mixed ? nullptr : &found->second;
    };
    const std::string instance = verilogIdentifier(spelling_.instance(component.name));
    out.append("  ");
    out.append(verilogIdentifier(component.macro));
    out.append(" ");
    out.append(instance);
    out.append(" (");
    // Holds the bases already connected. A named port may be connected only once per instance, so
    // later bits of the same bus are skipped.
    std::set<std::string, std::less<>> written;  // bus pins
    bool first = true;
    for (std::size_t k = 0; k < count; ++k) {
        const Connection& c = *connections[k];
        const std::string& pin = pinNames_[c.pin];
        const Vector* bus = busOf(pin);
        std::string value(1, '{');
        std::string name = pin;
        if (bus != nullptr) {
            const std::string base(busBitOf(pin)->first);
            if (!written.insert(base).second) continue;
            name = base;
            // The leftmost item of a Verilog concatenation is its highest bit, hence the count
            // downwards. With range 2:0, D[2] on n1 and D[0] on n2, the value has n1, then the
            // unconnected wire of D[1], then n2. A number inside the range for which the cell has
            // no pin still takes up a place, which keeps the others aligned.
            for (long bit = bus->msb; bit >= bus->lsb; --bit) {
                const std::string bitPin = base + "[" + std::to_string(bit) + "]";
                std::string net;
                for (std::size_t j = 0; j < count; ++j) {
                    if (pinNames_[connections[j]->pin] == bitPin)
                        net = reference(nets_[connections[j]->net]);
                }
                // The name must be the one writeUnconnectedWires declared, so both get it from
                // unconnectedWire and walk the same range.
                if (net.empty()) net = verilogIdentifier(unconnectedWire(component, bitPin));
                if (bit != bus->msb) value.append(", ");
                value.append(net);
            }
            value.push_back('}');
        } else {
            // Replaces the opening brace, which only a bus value needs.
            value = reference(nets_[c.net]);
        }
        out.append(first ? "." : ", .");
        out.append(verilogIdentifier(name));
        out.append("(");
        out.append(value);
        out.append(")");
        first = false;
    }
    out.append(");\n");
}

// The wires of bus pins' bits that the DEF leaves unconnected.
void DesignNetlist::writeUnconnectedWires(OutputBuffer& out,
                                          const std::vector<const Connection*>& byComponent,
                                          const std::vector<std::uint32_t>& start,
                                          CellBuses& buses) const {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        const Component& component = components_[i];
        // Without a cell there are no bus pins, so nothing can be missing.
        if (component.cell == nullptr) continue;
        for (const auto& [base, bus] : buses.of(component.cell)) {
            if (bus.mixed) continue;
            std::set<std::string, std::less<>> connected;
            bool any = false;
            // The connections of component i are the entries from start[i] up to, but not
            // including, start[i + 1]; an empty stretch means it has none.
            for (std::uint32_t k = start[i]; k < start[i + 1]; ++k) {
                const std::string& pin = pinNames_[byComponent[k]->pin];
                const auto bit = busBitOf(pin);
                if (bit && bit->first == base) {
                    connected.insert(pin);
                    any = true;
                }
            }
            // A bus with no connected bit is left out of the instance altogether, since
            // writeInstance only meets buses through their connections; its wires would have no
            // use.
            if (!any) continue;
            // Follows the range, not the cell's pin list, so that each gap the concatenation fills
            // has a wire.
            for (long bit = bus.lsb; bit <= bus.msb; ++bit) {
                const std::string pin = base + "[" + std::to_string(bit) + "]";
                if (connected.count(pin) == 0) {
                    out.append("  wire " + verilogIdentifier(unconnectedWire(component, pin)) +
                               ";\n");
                }
            }
        }
    }
}

// Component "u1" and pin "D[1]" give "u1$D[1]$unconnected". The component's name keeps the wires
// of different instances apart, and the brackets make the result an escaped identifier when
// written.
std::string DesignNetlist::unconnectedWire(const Component& component, const std::string& pin) {
    return component.name + "$" + pin + "$unconnected";
}

// Sorts the connections by instance in linear time before writing, so that each instance sees only
// its own. Wires are declared ahead of the assigns and instances that use them.
void DesignNetlist::write(OutputBuffer& out, const std::string& design) const {
    writeDeclarations(out, design);
    // The instances' connections, by instance.
    std::vector<std::uint32_t> start(components_.size() + 1, 0);
    // Counts are kept one place further on, so that the running sum turns them into starting
    // positions. With two components and owners 1, 0, 1, the counts are 0, 1, 2 and the sums 0, 1,
    // 3: component 0 has entry 0, component 1 entries 1 and 2.
    for (const Connection& c : connections_) {
        if ((c.owner & kPort) == 0) ++start[c.owner + 1];
    }
    for (std::size_t i = 0; i < components_.size(); ++i) start[i + 1] += start[i];
    // The last sum is the number of component connections, those of ports not included.
    std::vector<const Connection*> byComponent(start.back());
    {
        // A copy moves forward as entries are placed, since start is still needed as it is.
        // Placing them in the order of connections_ keeps the DEF's order within each instance.
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (const Connection& c : connections_) {
            if ((c.owner & kPort) == 0) byComponent[fill[c.owner]++] = &c;
        }
    }
    CellBuses buses;
    writeUnconnectedWires(out, byComponent, start, buses);
    // A port on a net of another name is that net, by an assign.
    for (const Connection& c : connections_) {
        if ((c.owner & kPort) == 0) continue;
        const Port& port = ports_[c.owner & ~kPort];
        const std::string& net = nets_[c.net];
        // Here net and port are one and the same, and an assign would tie the name to itself. A
        // second port on that net has another name and still gets its assign.
        if (net == port.name && spelling_.portsOwnNet(net)) continue;
        const std::string p = useOf(port.name, spelling_.vectorBit(port.name, true));
        const std::string n = reference(net);
        // An input drives its net, so the net stands on the left. For any other direction the port
        // takes the net's value: output q on net n5 gives "assign q = n5;".
        if (port.direction == PinDirection::input) {
            out.append("  assign " + n + " = " + p + ";\n");
        } else {
            out.append("  assign " + p + " = " + n + ";\n");
        }
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // The slice is passed as a pointer and a count; an instance without connections has count
        // 0 and is written with empty parentheses.
        writeInstance(out, components_[i], byComponent.data() + start[i], start[i + 1] - start[i],
                      buses);
    }
    out.append("endmodule\n");
}
