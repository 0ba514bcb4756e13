#ifndef VELMORA_PARASITICS_WIRE_VALUES_H_
#define VELMORA_PARASITICS_WIRE_VALUES_H_

#include <string>
#include <vector>

class WireDensity;

/// The other nets' track use counted where no density is known (a
/// calibration's starting values): about the median on the routed designs.
inline constexpr double kTypicalTrackUse = 0.25;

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

    /// With --wire-layers, the coupling to other nets' wire beside it: fF a
    /// micron of wire where every neighbouring track is taken, on each layer,
    /// times the other nets' track use where it runs (`density`, of all the
    /// nets' trees; none: kTypicalTrackUse).
    struct Coupling {
        double horizontal = 0;
        double vertical = 0;
        const WireDensity* density = nullptr;
        bool active() const { return horizontal > 0 || vertical > 0; }
    } coupling;

    /// With --wire-layers, the two layers' tracks, microns apart (0: unknown).
    double horizontalPitch = 0;
    double verticalPitch = 0;

    /// With --wire-layers, the capacitance (fF) of reaching each pin from
    /// the wire.
    double pinCapacitance = 0;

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
