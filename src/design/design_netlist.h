#ifndef VELMORA_DESIGN_DESIGN_NETLIST_H_
#define VELMORA_DESIGN_DESIGN_NETLIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design/cell_library.h"
#include "design/name_spelling.h"
#include "design/pin_facts.h"
#include "support/output_buffer.h"

/// The structural netlist of an imported DEF, gathered as the DEF is read and
/// written as Verilog (--verilog FILE): the module named after the DESIGN,
/// its ports from PINS, one instance per component, its signal nets. Names
/// are spelt so that a timing analyser matches them with velmora's SPEF.
/// Holds every component, port and connection (about 40 bytes a connection
/// and a component, names included); with `namesOnly`, only what spells the
/// names (NameSpelling), for a SPEF without a netlist.
class DesignNetlist {
  public:
    explicit DesignNetlist(bool namesOnly = false) : namesOnly_(namesOnly) {}

    /// A top-level pin that is not power or ground, in the order of PINS.
    void addPort(std::string_view name, PinDirection direction);
    /// A component, numbered from 0 in the order of COMPONENTS, of the cell
    /// `cell` (its LEF macro, whose bus pins are connected as vectors).
    void addComponent(std::string_view name, std::string_view macro, const Macro* cell = nullptr);

    /// A signal net and its connections, one net at a time.
    void beginNet(std::string_view name);
    void connectComponent(std::uint32_t component, std::string_view pin);
    void connectPort(std::string_view port);

    /// Once the DEF is read: makes the names' spelling.
    void finish() { spelling_.finish(); }
    const NameSpelling& spelling() const { return spelling_; }

    /// The Verilog module `design` (the DEF's DESIGN; "top" when it has
    /// none): ports (the bits of one bus, all ports of one
    /// direction, as one vector), wires (a bus's bits as one vector), an
    /// assign for each port whose net has another name, and the instances,
    /// a cell's bus pin connected as one vector ({MSB, ..., LSB}, a wire of
    /// its own for a bit the DEF leaves unconnected).
    void write(OutputBuffer& out, const std::string& design) const;

  private:
    struct Port {
        std::string name;
        PinDirection direction;
    };
    struct Component {
        std::string name;
        std::string macro;
        const Macro* cell;
    };
    struct Connection {
        std::uint32_t owner;  // a component, or a port with kPort set
        std::uint32_t pin;    // an index into pinNames_
        std::uint32_t net;
    };
    static constexpr std::uint32_t kPort = 1u << 31;
    struct CellBuses;  // each cell's bus pins, found once a cell

    std::string reference(const std::string& net) const;
    void writeDeclarations(OutputBuffer& out, const std::string& design) const;
    void writeInstance(OutputBuffer& out, const Component& component,
                       const Connection* const* connections, std::size_t count,
                       CellBuses& buses) const;
    static std::string unconnectedWire(const Component& component, const std::string& pin);
    void writeUnconnectedWires(OutputBuffer& out, const std::vector<const Connection*>& byComponent,
                               const std::vector<std::uint32_t>& start, CellBuses& buses) const;

    std::vector<Port> ports_;
    std::unordered_map<std::string, std::uint32_t> portNumbers_;
    std::vector<Component> components_;
    std::vector<std::string> nets_;
    std::vector<std::string> pinNames_;
    std::unordered_map<std::string, std::uint32_t> pinNumbers_;
    std::vector<Connection> connections_;
    bool namesOnly_;
    NameSpelling spelling_;
};

/// A DEF name as a Verilog identifier: DEF's backslash escapes dropped, then
/// the name itself if it is a plain identifier ([A-Za-z_][A-Za-z0-9_$]*,
/// not a keyword of IEEE 1364-2005), else escaped: "\NAME " with its space.
std::string verilogIdentifier(std::string_view defName);

#endif  // VELMORA_DESIGN_DESIGN_NETLIST_H_
