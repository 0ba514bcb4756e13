#ifndef VELMORA_DESIGN_LAYERED_WIRE_H_
#define VELMORA_DESIGN_LAYERED_WIRE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/cell_library.h"
#include "design/routed_wires.h"
#include "spef/pin_direction.h"
#include "spef/spef_writer.h"
#include "support/failure.h"
#include "tree/named_tree_reader.h"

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

/// Reads the DEF at `design` for its pins (nothing is written): each pin's
/// direction and layer in the order an import writes them to the net file,
/// and with `routes` each net's routed wire.
std::optional<ConversionFailure> readPinFacts(const std::string& design, const CellLibrary& library,
                                              PinDirections& directions, PinLayers& layers,
                                              RoutedWires* routes = nullptr);

/// Hands out the layers of NAME's nets' pins, net by net as NamedTreeReader
/// reads them, from those of the DEF NAME was imported from; a DEF with other
/// pins than the net file is a failure that says so.
class PinLayerCursor {
  public:
    PinLayerCursor(const PinLayers& layers, std::string design, std::string circuitName)
        : layers_(layers), design_(std::move(design)), circuitName_(std::move(circuitName)) {}

    /// The layers of `net`'s pins, the next ones; nullptr, and `failure`,
    /// when the DEF has no more.
    const std::int16_t* next(const NamedTree& net, std::optional<ConversionFailure>& failure);
    /// After the last net: a failure when the DEF has pins left.
    std::optional<ConversionFailure> finish() const;

  private:
    ConversionFailure anotherDesign(bool fewer) const;

    const PinLayers& layers_;
    std::string design_;
    std::string circuitName_;
    std::size_t next_ = 0;
};

#endif  // VELMORA_DESIGN_LAYERED_WIRE_H_
