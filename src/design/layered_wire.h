#ifndef VELMORA_DESIGN_LAYERED_WIRE_H_
#define VELMORA_DESIGN_LAYERED_WIRE_H_

#include <optional>
#include <string>
#include <vector>

#include "design/cell_library.h"
#include "spef/pin_direction.h"
#include "spef/spef_writer.h"
#include "support/failure.h"

/// What --wire-layers asks for: the LEF layers of the wire, and the layer
/// file (--layer-rc) that overrides or completes their values.
struct LayerChoice {
    std::string horizontal;
    std::string vertical;
    std::string layerFile;  ///< empty: none
};

/// The wire values of `choice`, per micron, from the library's layers and
/// the layer file, with its vias; what was assumed is said on standard error.
std::optional<ConversionFailure> wireOfLayers(const CellLibrary& library, const LayerChoice& choice,
                                              WireValues& wire);

/// A design's wire on its layers, as an import with --wire-layers times it:
/// the wire values, and each pin's layer in the order the import writes the
/// pins to the net file.
struct LayeredWire {
    WireValues wire;
    PinLayers layers;
};

/// Reads the LEF files and the DEF at `design` (its pins; nothing is
/// written) for `choice`'s wire and the pins' layers.
std::optional<ConversionFailure> readLayeredWire(const std::string& design,
                                                 const std::vector<std::string>& lefs,
                                                 const LayerChoice& choice, LayeredWire& result);

/// The DEF `design` gives other pins than NAME's net file (`fewer`, or
/// more): not the design NAME was imported from.
ConversionFailure pinsOfAnotherDesign(const std::string& design, const std::string& circuitName,
                                      bool fewer);

#endif  // VELMORA_DESIGN_LAYERED_WIRE_H_
