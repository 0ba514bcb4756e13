#ifndef VELMORA_PARASITICS_LAYERED_WIRE_H_
#define VELMORA_PARASITICS_LAYERED_WIRE_H_

#include <optional>
#include <string>
#include <vector>

#include "design/cell_library.h"
#include "design/design_pins.h"
#include "parasitics/wire_values.h"
#include "support/failure.h"

/// What --wire-layers asks for: the LEF layers of the wire, and the layer
/// file (--layer-rc) that overrides or completes their values.
struct LayerChoice {
    std::string horizontal;
    std::string vertical;
    std::string layerFile;  ///< empty: none
};

/// The wire values of `choice`, per micron, from the library's layers and
/// the layer file, with its vias; what was assumed goes to `notes`.
std::optional<Failure> wireOfLayers(const CellLibrary& library, const LayerChoice& choice,
                                    WireValues& wire, std::vector<std::string>& notes);

/// A design's wire on its layers, as an import with --wire-layers times it:
/// the wire values, and the DEF's pins.
struct LayeredWire {
    WireValues wire;
    DesignPins pins;
};

/// Reads the LEF files and the DEF at `design` (its pins; nothing is
/// written) for `choice`'s wire and the pins' layers; what was assumed goes
/// to `notes`.
std::optional<Failure> readLayeredWire(const std::string& design,
                                       const std::vector<std::string>& lefs,
                                       const LayerChoice& choice, LayeredWire& result,
                                       std::vector<std::string>& notes);

#endif  // VELMORA_PARASITICS_LAYERED_WIRE_H_
