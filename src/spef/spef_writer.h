#ifndef VELMORA_SPEF_SPEF_WRITER_H_
#define VELMORA_SPEF_SPEF_WRITER_H_

#include <optional>
#include <string>
#include <string_view>

#include "spef/pin_direction.h"
#include "support/output_buffer.h"
#include "tree/named_tree_reader.h"

/// Wire resistance (ohms) and capacitance (femtofarads) per net-file unit of
/// wire, for horizontal and vertical wire (the same for both with --rc).
struct WireValues {
    double horizontalResistance = 0;
    double horizontalCapacitance = 0;
    double verticalResistance = 0;
    double verticalCapacitance = 0;
};

/// Writes the SPEF header (IEEE 1481-1998) for the design `circuit`, dated
/// `date`, in picoseconds, femtofarads, ohms and henries.
void writeSpefHeader(OutputBuffer& out, std::string_view circuit, std::string_view date);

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
std::optional<std::string> writeSpefNet(OutputBuffer& out, const NamedTree& net,
                                        const WireValues& wire,
                                        const PinDirection* directions = nullptr);

#endif  // VELMORA_SPEF_SPEF_WRITER_H_
