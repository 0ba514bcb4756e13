#ifndef VELMORA_DESIGN_DESIGN_NETLIST_H_
#define VELMORA_DESIGN_DESIGN_NETLIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spef/pin_direction.h"
#include "support/output_buffer.h"

/// The structural netlist of an imported DEF, gathered as the DEF is read and
/// written as Verilog (--verilog FILE): the module named after the DESIGN,
/// its ports from PINS, one instance per component, its signal nets. Names
/// are spelt so that a timing analyser matches them with velmora's SPEF.
/// Holds every component, port and connection (about 40 bytes a connection
/// and a component, names included).
class DesignNetlist {
  public:
    /// A top-level pin that is not power or ground, in the order of PINS.
    void addPort(std::string_view name, PinDirection direction);
    /// A component, numbered from 0 in the order of COMPONENTS.
    void addComponent(std::string_view name, std::string_view macro);

    /// A signal net and its connections, one net at a time.
    void beginNet(std::string_view name);
    void connectComponent(std::uint32_t component, std::string_view pin);
    void connectPort(std::string_view port);

    /// The Verilog module `design` (the DEF's DESIGN; "top" when it has
    /// none): ports (the bits of one bus, all ports of one
    /// direction, as one vector), wires (a bus's bits as one vector), an
    /// assign for each port whose net has another name, and the instances.
    void write(OutputBuffer& out, const std::string& design) const;

  private:
    struct Port {
        std::string name;
        PinDirection direction;
    };
    struct Component {
        std::string name;
        std::string macro;
    };
    struct Connection {
        std::uint32_t owner;  // a component, or a port with kPort set
        std::uint32_t pin;    // an index into pinNames_
        std::uint32_t net;
    };
    static constexpr std::uint32_t kPort = 1u << 31;

    std::vector<Port> ports_;
    std::unordered_map<std::string, std::uint32_t> portNumbers_;
    std::vector<Component> components_;
    std::vector<std::string> nets_;
    std::vector<std::string> pinNames_;
    std::unordered_map<std::string, std::uint32_t> pinNumbers_;
    std::vector<Connection> connections_;
};

/// A DEF name as a Verilog identifier: DEF's backslash escapes dropped, then
/// the name itself if it is a plain identifier ([A-Za-z_][A-Za-z0-9_$]*,
/// not a keyword), else escaped: "\NAME " with its space.
std::string verilogIdentifier(std::string_view defName);

#endif  // VELMORA_DESIGN_DESIGN_NETLIST_H_
