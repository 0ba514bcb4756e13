#ifndef VELMORA_DESIGN_CELL_LIBRARY_H_
#define VELMORA_DESIGN_CELL_LIBRARY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design/design_number.h"
#include "design/name_table.h"
#include "design/net_coordinate_writer.h"
#include "design/orientation.h"
#include "design/pin_facts.h"
#include "support/failure.h"

/// A pin of a cell as LEF describes it, in 10^-6 micron.
struct MacroPin {
    std::string name;
    /// Twice the centre of the bounding box of all its shapes, shifted by the
    /// macro's ORIGIN: doubled so that the centre stays a whole number.
    DesignPoint doubledCentre;
    bool hasShape = false;
    /// The size of the bounding box of its shapes, in 10^-6 micron.
    std::int64_t boxWidth = 0;
    std::int64_t boxHeight = 0;
    bool driver = false;  ///< DIRECTION OUTPUT, tristate or not
    PinDirection direction = PinDirection::unknown;
    bool power = false;  ///< USE POWER or GROUND
    std::string layer;   ///< of its first PORT's first LAYER: where a wire reaches it
    /// `layer`'s place in the layer stack (LayerValues::order), once every
    /// LEF is read (see resolvePinLayers); kNoLayer when unknown.
    std::int32_t layerOrder = -1;

    bool operator==(const MacroPin&) const = default;
};

struct Macro {
    std::int64_t width = 0;  ///< SIZE, in 10^-6 micron
    std::int64_t height = 0;
    std::vector<MacroPin> pins;

    const MacroPin* findPin(std::string_view name) const;
    bool operator==(const Macro&) const = default;
};

/// A LAYER's kind and wire values, as far as its LEF gives them (in LEF's
/// units: microns, ohms per square, picofarads per square micron and per
/// micron of edge, ohms per cut).
struct LayerValues {
    enum class Type { routing, cut, masterslice, other };
    enum class Direction { none, horizontal, vertical };
    Type type = Type::other;
    Direction direction = Direction::none;
    std::size_t order = 0;  ///< in the LEF files, bottom up
    std::optional<double> width;
    std::optional<double> pitch;
    std::optional<double> spacing;               ///< a plain SPACING statement
    std::optional<double> thickness;             ///< THICKNESS
    std::optional<double> height;                ///< HEIGHT: from the substrate to the wire's foot
    std::optional<double> resistancePerSquare;   ///< RESISTANCE RPERSQ
    std::optional<double> capacitancePerSquare;  ///< CAPACITANCE CPERSQDIST
    std::optional<double> edgeCapacitance;       ///< EDGECAPACITANCE
    std::optional<double> cutResistance;         ///< a CUT layer's RESISTANCE
    std::optional<double> viaResistance;         ///< of the first VIA on it that gives one
};

inline constexpr std::int32_t kNoLayer = -1;

/// A via as LEF's VIA or DEF's VIAS defines it: the layers it joins (a cut
/// layer and the routing layers on each side, by name, as given) and its cuts
/// side by side (an array of them carries the current in parallel).
struct ViaShape {
    std::vector<std::string> layers;
    std::uint32_t cuts = 0;  ///< shapes on its cut layer, or ROWCOL's product; 0 counts as 1
};

/// The cells of one or more LEF files, and the database unit they declare.
struct CellLibrary {
    NameTable names;  ///< macro names; numbers index `macros`
    std::vector<Macro> macros;
    std::optional<std::int64_t> databaseMicrons;          ///< UNITS DATABASE MICRONS
    std::string databaseMicronsFile;                      ///< the LEF that declared it
    std::vector<Failure> warnings;                        ///< to tell once the import is over
    std::unordered_map<std::string, LayerValues> layers;  ///< by name; the first definition
    std::unordered_map<std::string, ViaShape> vias;       ///< LEF VIAs by name; the first

    /// The place of layer `name` in the stack, or kNoLayer.
    std::int32_t layerOrderOf(const std::string& name) const {
        const auto found = layers.find(name);
        return found == layers.end() ? kNoLayer : static_cast<std::int32_t>(found->second.order);
    }
    /// Sets every macro pin's layerOrder, once every LEF is read.
    void resolvePinLayers() {
        for (Macro& macro : macros) {
            for (MacroPin& pin : macro.pins) pin.layerOrder = layerOrderOf(pin.layer);
        }
    }
};

#endif  // VELMORA_DESIGN_CELL_LIBRARY_H_
