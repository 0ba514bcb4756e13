#ifndef VELMORA_PARASITICS_WIRE_MODEL_H_
#define VELMORA_PARASITICS_WIRE_MODEL_H_

#include <optional>
#include <string>
#include <vector>

#include "design/cell_library.h"
#include "parasitics/layer_file.h"
#include "parasitics/wire_values.h"
#include "support/failure.h"

/// The default constants of the coupling model: the relative permittivity
/// of the dielectric between wires (silicon dioxide), and the share of a
/// wire's length that has a neighbour at the layer's spacing on each side,
/// fitted on the routed 45 nm design of examples/routed-gcd45.
inline constexpr double kDefaultPermittivity = 3.9;
inline constexpr double kDefaultCoupling = 0.3;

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

/// The wire values per micron of the two layers: R = RPERSQ / WIDTH ohm;
/// C = (CPERSQDIST WIDTH + 2 EDGECAPACITANCE) 1000 fF (LEF gives pF), plus
/// the coupling to neighbours on both sides, 2 FACTOR EPS0 EPS_R THICKNESS /
/// SPACING (SPACING: the layer's plain SPACING, else PITCH - WIDTH), where
/// the LEF gives THICKNESS and a spacing. A layer of the layer file takes its
/// values from there. Fails when a layer is missing, not a ROUTING layer, of
/// the wrong DIRECTION (naming the right order), or without a value the
/// estimate needs (naming --layer-rc, which gives it). `notes` gets what was
/// assumed (a missing EDGECAPACITANCE counts as 0, a missing THICKNESS as no
/// coupling) and the values taken.
/// One routing layer's values per micron, as wireValuesOfLayers takes them
/// (the layer file's, else the LEF's with the coupling); what keeps the LEF
/// from giving them, else nothing.
std::optional<std::string> layerWireValues(const CellLibrary& library, const std::string& name,
                                           const LayerFile* file, double& resistance,
                                           double& capacitance, std::vector<std::string>& notes);

/// A cut layer's ohms a cut: the layer file's, else the LEF's (the CUT
/// layer's RESISTANCE, else the first VIA on it that gives one).
std::optional<double> cutResistance(const CellLibrary& library, const std::string& name,
                                    const LayerFile* file);

/// The lowest HORIZONTAL and VERTICAL routing layers above the layer most
/// of the library's pins are on (the wire's layers when none are named); a
/// failure when the LEF has no such pair.
std::optional<Failure> lowestWireLayers(const CellLibrary& library, std::string& horizontal,
                                        std::string& vertical);

std::optional<Failure> wireValuesOfLayers(const CellLibrary& library,
                                          const WireLayerRequest& request, WireValues& wire,
                                          std::vector<std::string>& notes);

#endif  // VELMORA_PARASITICS_WIRE_MODEL_H_
