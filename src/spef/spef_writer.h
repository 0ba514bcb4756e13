#ifndef VELMORA_SPEF_SPEF_WRITER_H_
#define VELMORA_SPEF_SPEF_WRITER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/pin_facts.h"
#include "parasitics/wire_network.h"
#include "parasitics/wire_values.h"
#include "support/output_buffer.h"
#include "tree/named_tree_reader.h"

class NameSpelling;

/// Writes the SPEF header (IEEE 1481-1998) for the design `circuit`, dated
/// `date`, in picoseconds, femtofarads, ohms and henries.
/// With `names`, its *NAME_MAP follows (see NameSpelling).
void writeSpefHeader(OutputBuffer& out, std::string_view circuit, std::string_view date,
                     const NameSpelling* names = nullptr);

/// Writes one net as a *D_NET of wire parasitics: every tree node a node (a
/// pin by its name, a branch point NET:1, NET:2, ...), every edge a resistor
/// of its length times the wire's resistance, and half of its capacitance at
/// each end (a pi segment). Pin capacitances are left to the analyser's
/// library. *CONN gives each pin the direction in `directions` (one for each
/// of the net's pins, in order), where it is known; else, and without
/// `directions`, its role: a Source drives the net (an instance's output, a
/// design's input port), a Sink is driven. A net of fewer than two pins is
/// not written. Returns what keeps the net from SPEF (a pin named twice, a
/// name no analyser reads back), or nothing.
///
/// With `wire.vias` active, the wire has its layers: every tree node has a
/// wire node on each layer that one of its edges runs on (an edge runs
/// horizontally from its upper end, then vertically: a bend has a node on
/// each layer, joined by the bend's vias); a pin reaches each of its wire
/// nodes through the vias from its layer (`layers`, one a pin; none where it
/// is on that layer or its layer is unknown), and a branch point's two wire
/// nodes are joined by the bend's vias. Wire nodes are NET:1, NET:2, ...
///
/// SpefNetWriter with the names of an imported design spells them as its
/// netlist does (NameSpelling); without, a name that ends in a bus bit is one.
/// Writes one net after another (see writeSpefNet), its arrays kept from
/// net to net with their room: one a thread.
/// How a pin stands in the *CONN section: a port of the design (a net-file
/// name "PIN/P", or one without '/'), or a pin of an instance ("INST/PIN",
/// split at the last '/').
struct SpefPin {
    bool port = false;
    std::string node;  ///< "P" or "INST:PIN", escaped; empty when it cannot be
};

class SpefNetWriter {
  public:
    SpefNetWriter(const WireValues& wire, const NameSpelling* names) : wire_(wire), names_(names) {}
    std::optional<std::string> write(OutputBuffer& out, const NamedTree& net,
                                     const PinDirection* directions, const NetPins& pins);

  private:
    std::optional<std::string> nameNodes(const NamedTree& net);
    void writeNode(OutputBuffer& out, std::size_t i, std::size_t treeNodes) const;
    void writeConnections(OutputBuffer& out, const NamedTree& net,
                          const PinDirection* directions) const;
    void writeParasitics(OutputBuffer& out, std::size_t treeNodes) const;

    const WireValues& wire_;
    const NameSpelling* names_;
    std::string netName_;
    std::vector<SpefPin> pins_;
    std::vector<std::size_t> branchNumber_;
    std::vector<std::string_view> sorted_;
    WireNetwork network_;
};

std::optional<std::string> writeSpefNet(OutputBuffer& out, const NamedTree& net,
                                        const WireValues& wire,
                                        const PinDirection* directions = nullptr,
                                        const std::int16_t* layers = nullptr);

#endif  // VELMORA_SPEF_SPEF_WRITER_H_
