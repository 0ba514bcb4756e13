#ifndef VELMORA_DESIGN_LAYERED_WIRE_H_
#define VELMORA_DESIGN_LAYERED_WIRE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// A DEF's pins as an import writes them to the net file, net by net: each
/// pin's direction and layer, each net's name and its first pin.
struct DesignPins {
    PinDirections directions;
    PinLayers layers;
    std::vector<std::string> nets;
    std::vector<std::size_t> firstPin;  ///< a net's first pin in the two above
    std::string design;                 ///< the DEF's DESIGN, if it has one
    /// The pins of net `k`.
    std::size_t pinsOf(std::size_t k) const {
        return (k + 1 < firstPin.size() ? firstPin[k + 1] : layers.size()) - firstPin[k];
    }
};

/// A design's wire on its layers, as an import with --wire-layers times it:
/// the wire values, and the DEF's pins.
struct LayeredWire {
    WireValues wire;
    DesignPins pins;
};

/// Reads the LEF files and the DEF at `design` (its pins; nothing is
/// written) for `choice`'s wire and the pins' layers.
std::optional<ConversionFailure> readLayeredWire(const std::string& design,
                                                 const std::vector<std::string>& lefs,
                                                 const LayerChoice& choice, LayeredWire& result);

/// Reads the DEF at `design` for its pins (nothing is written), and with
/// `routes` each net's routed wire.
std::optional<ConversionFailure> readPinFacts(const std::string& design, const CellLibrary& library,
                                              DesignPins& pins, RoutedWires* routes = nullptr);

/// Pairs NAME's nets, as NamedTreeReader reads them, with the nets of the DEF
/// NAME was imported from, by name (in any order) and pin count: a net that
/// the DEF lacks, has with other pins, or has beyond NAME's is a failure that
/// names it.
class PinLayerCursor {
  public:
    PinLayerCursor(const DesignPins& pins, std::string design, std::string circuitName)
        : pins_(pins),
          used_(pins.nets.size(), false),
          design_(std::move(design)),
          circuitName_(std::move(circuitName)) {}

    /// The layers of `net`'s pins; nullptr, and `failure`, when the DEF has
    /// no such net.
    const std::int16_t* next(const NamedTree& net, std::optional<ConversionFailure>& failure);
    /// The directions of the pins of the net `next` paired last.
    const PinDirection* directions() const { return pins_.directions.data() + first_; }
    /// After the last net: a failure when the DEF has nets left.
    std::optional<ConversionFailure> finish() const;

  private:
    std::size_t find(const std::string& name);

    const DesignPins& pins_;
    std::vector<bool> used_;
    std::unordered_map<std::string_view, std::size_t> byName_;  // once nets come out of order
    std::size_t next_ = 0;
    std::size_t first_ = 0;
    std::string design_;
    std::string circuitName_;
};

#endif  // VELMORA_DESIGN_LAYERED_WIRE_H_
