#ifndef VELMORA_PARASITICS_WIRE_MODEL_H_
#define VELMORA_PARASITICS_WIRE_MODEL_H_

#include <optional>
#include <string>
#include <vector>

#include "design/cell_library.h"
#include "parasitics/layer_file.h"
#include "parasitics/wire_values.h"
#include "support/failure.h"

/// The default constants of the capacitance model, fitted on the routed
/// designs of examples/ (45 nm, gf180 and IHP sg13g2; any two of them give
/// values within 15% of these, see bench/designs.sh): the relative
/// permittivity of the dielectric between wires (silicon dioxide), the
/// factor on each layer's capacitance to the substrate, and the factor on
/// the coupling to both neighbouring tracks, 2 EPS0 EPS_R THICKNESS /
/// SPACING, where other nets' wire takes them.
inline constexpr double kDefaultPermittivity = 3.9;
inline constexpr double kDefaultGroundScale = 1.11;
inline constexpr double kDefaultCoupling = 1.28;

/// A LEF's capacitance is taken where it is within this factor of the
/// geometry's; beyond, the geometry's is, and the disagreement said.
inline constexpr double kPlausibleCapacitanceFactor = 2;

/// The vacuum's permittivity in femtofarads per micron.
inline constexpr double kVacuumPermittivity = 8.854e-3;

/// A cut's resistance (ohm) where neither the LEF nor the layer file gives
/// one: the order of a single cut's in processes from 180 to 45 nm (4.5 to
/// 5 ohm for the lower vias), said as assumed.
inline constexpr double kDefaultCutResistance = 5;

/// The resistivity of a copper wire of today's widths (ohm micron), for a
/// layer whose LEF gives WIDTH and THICKNESS but no RESISTANCE RPERSQ.
inline constexpr double kCopperResistivity = 0.0225;

/// What --wire-layers HLAYER,VLAYER asks of the LEF layers.
struct WireLayerRequest {
    std::string horizontal;
    std::string vertical;
    const LayerFile* file = nullptr;  ///< --layer-rc, if given
};

/// One routing layer's values per micron, as wireValuesOfLayers takes them.
struct LayerWire {
    double resistance = 0;   ///< ohm
    double capacitance = 0;  ///< fF, to the substrate (or the layer file's whole C)
    double coupling = 0;     ///< fF where other nets' wire takes both neighbouring tracks
};

/// A routing layer's values per micron: the layer file's (its C the whole
/// capacitance, with no coupling added unless the file gives `coupling`),
/// else the LEF's. R = RPERSQ / WIDTH ohm, else copper's resistivity over
/// WIDTH x THICKNESS. C to the substrate: (CPERSQDIST WIDTH + 2
/// EDGECAPACITANCE) 1000 fF (LEF gives pF) where that is within
/// kPlausibleCapacitanceFactor of the geometry's (Sakurai and Tamaru's line
/// over a plane, from WIDTH, THICKNESS and HEIGHT, else the height a plate
/// of CPERSQDIST has), else the geometry's; times the ground scale. The
/// coupling: FACTOR 2 EPS0 EPS_R THICKNESS / SPACING (SPACING: the layer's
/// plain SPACING, else PITCH - WIDTH), where the LEF gives THICKNESS and a
/// spacing. What keeps the LEF from giving them, else nothing; `notes` gets
/// what was assumed.
std::optional<std::string> layerWireValues(const CellLibrary& library, const std::string& name,
                                           const LayerFile* file, LayerWire& values,
                                           std::vector<std::string>& notes);

/// The dielectric's relative permittivity: the layer file's, else the default.
double permittivityOf(const LayerFile* file);

/// A routing layer's coupling a micron to wire on both neighbouring tracks,
/// 2 EPS0 EPS_R THICKNESS / SPACING (EPS_R: permittivityOf(file); SPACING:
/// the layer's plain SPACING, else PITCH - WIDTH); none where the LEF lacks
/// THICKNESS or a spacing.
std::optional<double> neighbourCoupling(const LayerValues& layer, const LayerFile* file);

/// A cut layer's ohms a cut: the layer file's, else the LEF's (the CUT
/// layer's RESISTANCE, else the first VIA on it that gives one).
std::optional<double> cutResistance(const CellLibrary& library, const std::string& name,
                                    const LayerFile* file);

/// The lowest HORIZONTAL and VERTICAL routing layers above the layer most
/// of the library's pins are on (the wire's layers when none are named); a
/// failure when the LEF has no such pair.
std::optional<Failure> lowestWireLayers(const CellLibrary& library, std::string& horizontal,
                                        std::string& vertical);

/// The wire values per micron of the two layers (see layerWireValues) with
/// their vias. Fails when a layer is missing, not a ROUTING layer, of the
/// wrong DIRECTION (naming the right order), or without a value the
/// estimate needs (naming --layer-rc, which gives it); `notes` gets what
/// was assumed and the values taken.
std::optional<Failure> wireValuesOfLayers(const CellLibrary& library,
                                          const WireLayerRequest& request, WireValues& wire,
                                          std::vector<std::string>& notes);

#endif  // VELMORA_PARASITICS_WIRE_MODEL_H_
