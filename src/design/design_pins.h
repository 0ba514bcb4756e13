#ifndef VELMORA_DESIGN_DESIGN_PINS_H_
#define VELMORA_DESIGN_DESIGN_PINS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design/cell_library.h"
#include "design/pin_facts.h"
#include "design/routed_wires.h"
#include "support/failure.h"
#include "tree/named_tree_reader.h"

/// A DEF's pins as an import writes them to the net file, net by net: each
/// pin's direction and layer, each net's name and its first pin.
struct DesignPins {
    PinDirections directions;
    PinLayers layers;
    PinReaches reaches;
    std::vector<std::string> nets;
    std::vector<std::size_t> firstPin;  ///< a net's first pin in the two above
    std::string design;                 ///< the DEF's DESIGN, if it has one
    /// The pins of net `k`.
    std::size_t pinsOf(std::size_t k) const {
        return (k + 1 < firstPin.size() ? firstPin[k + 1] : layers.size()) - firstPin[k];
    }
};

/// Reads the DEF at `design` for its pins (nothing is written), and with
/// `routes` each net's routed wire.
std::optional<Failure> readPinFacts(const std::string& design, const CellLibrary& library,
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
    const std::int16_t* next(const NamedTree& net, std::optional<Failure>& failure);
    /// The directions of the pins of the net `next` paired last, and the
    /// reach of their shapes.
    const PinDirection* directions() const { return pins_.directions.data() + first_; }
    const PinReach* reaches() const { return pins_.reaches.data() + first_; }
    /// After the last net: a failure when the DEF has nets left.
    std::optional<Failure> finish() const;

  private:
    std::size_t find(const std::string& name);
    // ": is it the design NAME was imported from?", which ends each failure.
    std::string askTheDesign() const;

    const DesignPins& pins_;
    std::vector<bool> used_;
    std::unordered_map<std::string_view, std::size_t> byName_;  // once nets come out of order
    std::size_t next_ = 0;
    std::size_t first_ = 0;
    std::string design_;
    std::string circuitName_;
};

#endif  // VELMORA_DESIGN_DESIGN_PINS_H_
