#ifndef VELMORA_PARASITICS_WIRE_VALUES_H_
#define VELMORA_PARASITICS_WIRE_VALUES_H_

#include <string>
#include <vector>

/// Wire resistance (ohms) and capacitance (femtofarads) per net-file unit of
/// wire, for horizontal and vertical wire (the same for both with --rc).
struct WireValues {
    double horizontalResistance = 0;
    double horizontalCapacitance = 0;
    double verticalResistance = 0;
    double verticalCapacitance = 0;

    /// With --wire-layers, the vias a wire passes (ohms): from a pin's layer
    /// (its place in the LEF's stack) to the horizontal and to the vertical
    /// wire's layer, and between those two at a bend.
    struct Vias {
        bool active = false;
        std::vector<double> toHorizontal;  ///< by layer
        std::vector<double> toVertical;
        double bend = 0;
    } vias;

    /// Wire without vias: ohms and femtofarads per unit, horizontal and vertical.
    static WireValues plain(double hr, double hc, double vr, double vc) {
        WireValues wire;
        wire.horizontalResistance = hr;
        wire.horizontalCapacitance = hc;
        wire.verticalResistance = vr;
        wire.verticalCapacitance = vc;
        return wire;
    }
};

#endif  // VELMORA_PARASITICS_WIRE_VALUES_H_
