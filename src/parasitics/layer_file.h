#ifndef VELMORA_PARASITICS_LAYER_FILE_H_
#define VELMORA_PARASITICS_LAYER_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "design/cell_library.h"
#include "support/failure.h"

/// What a layer file (--layer-rc FILE) says: one fact a line, "#" starting a
/// comment, values that override or complete the LEF's.
///   routing LAYER R_OHM_PER_UM C_FF_PER_UM   a routing layer's wire, C the
///                                            whole unless a coupling line
///                                            adds the coupling model's
///   cut LAYER R_OHM_PER_CUT                  a cut layer's resistance
///   coupling FACTOR                          the factor on the coupling to
///                                            other nets' wire beside it
///   ground-scale FACTOR                      the factor on the LEF layers'
///                                            capacitance to the substrate
///   pin-capacitance FF                       reaching each pin
///   permittivity EPS_R                       the dielectric's
///   via-scale FACTOR                         the vias' ohms times FACTOR (the
///                                            routed vias against the model's)
struct LayerFile {
    struct Wire {
        double resistance = 0;   ///< ohm per micron
        double capacitance = 0;  ///< fF per micron
    };
    std::unordered_map<std::string, Wire> routing;
    std::unordered_map<std::string, double> cut;  ///< ohm per cut
    std::optional<double> coupling;
    std::optional<double> groundScale;
    std::optional<double> pinCapacitance;
    std::optional<double> permittivity;
    std::optional<double> viaScale;
};

/// The line of a layer file that gives a routing layer's values, or a cut
/// layer's: "'routing M1 R_OHM_PER_UM C_FF_PER_UM'", "'cut V1 R_OHM_PER_CUT'"
/// (quoted, as a message names it).
std::string routingLineFor(const std::string& layer);
std::string cutLineFor(const std::string& layer);

/// Reads the layer file at `path` (plain or gzip) for the layers of
/// `library`. An unknown keyword, a missing or extra value, a negative or
/// non-finite number, one beyond its keyword's largest (routing 1e6 ohm or fF
/// a micron, cut 1e9 ohm, coupling and ground-scale 1e3, pin-capacitance 1e6 fF,
/// permittivity 1e4, via-scale 1e6), a layer the LEF does not
/// have or of the wrong kind is a failure at FILE:LINE.
std::optional<Failure> readLayerFile(const std::string& path, const CellLibrary& library,
                                     LayerFile& file);

#endif  // VELMORA_PARASITICS_LAYER_FILE_H_
