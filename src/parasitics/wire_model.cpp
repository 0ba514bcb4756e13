#include "parasitics/wire_model.h"

#include "support/number_text.h"

#include "parasitics/layer_stack.h"
#include "parasitics/wire_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

const char* directionWord(LayerValues::Direction direction) {
    return direction == LayerValues::Direction::horizontal ? "HORIZONTAL" : "VERTICAL";
}

// The two layers of the wire.
struct LayerPair {
    const LayerValues& horizontal;
    const LayerValues& vertical;
};

// A cut's resistance: the layer file's, else the LEF's CUT layer's, else
// that of the first VIA on it that gives one.
std::optional<double> cutResistanceOf(const std::string& name, const LayerValues& layer,
                                      const LayerFile* file) {
    if (file != nullptr) {
        const auto given = file->cut.find(name);
        if (given != file->cut.end()) return given->second;
    }
    return layer.cutResistance ? layer.cutResistance : layer.viaResistance;
}

// The vias between the layers at places `a` and `b` of the stack: their sum,
// a cut without a value at kDefaultCutResistance, each such cut named in
// `assumed`.
double viasBetween(const LayerStack& stack, std::size_t a, std::size_t b, const LayerFile* file,
                   std::set<std::string>& assumed) {
    double ohms = 0;
    for (std::size_t k = std::min(a, b) + 1; k < std::max(a, b); ++k) {
        if (!stack.cut(k)) continue;
        const auto value = cutResistanceOf(stack.name(k), *stack.layer(k), file);
        if (!value) assumed.insert(stack.name(k));
        ohms += value.value_or(kDefaultCutResistance);
    }
    return ohms;
}

// "CUT layer V1 has no RESISTANCE: 5 ohm a cut assumed (give ...)".
std::string assumedCuts(const std::set<std::string>& assumed) {
    std::string names;
    std::string lines;
    for (const std::string& name : assumed) {
        names += (names.empty() ? "" : ", ") + name;
        lines += (lines.empty() ? "" : ", ") + cutLineFor(name);
    }
    const bool one = assumed.size() == 1;
    return std::string("CUT layer") + (one ? " " : "s ") + names + (one ? " has" : " have") +
           " no RESISTANCE: " + figureText(kDefaultCutResistance) + " ohm a cut assumed (give " +
           (one ? "its value" : "their values") + " with --layer-rc FILE: " + lines + ")";
}

// The routing layer that most macro pins are on: where the vias of the
// note start (the lowest routing layer may be one no pin uses).
std::size_t pinsLayer(const CellLibrary& library, const LayerStack& stack) {
    std::vector<std::uint64_t> pins(stack.size(), 0);
    for (const Macro& macro : library.macros) {
        for (const MacroPin& pin : macro.pins) {
            if (pin.layerOrder >= 0 && std::size_t(pin.layerOrder) < pins.size())
                ++pins[std::size_t(pin.layerOrder)];
        }
    }
    std::size_t most = stack.size();
    for (std::size_t k = 0; k < stack.size(); ++k) {
        if (!stack.routing(k)) continue;
        if (most == stack.size() || pins[k] > pins[most]) most = k;
    }
    return most;
}

void viasOfLayers(const CellLibrary& library, const LayerStack& stack,
                  const WireLayerRequest& request, const LayerPair& pair, WireValues& wire,
                  std::vector<std::string>& notes) {
    const LayerValues& horizontal = pair.horizontal;
    const LayerValues& vertical = pair.vertical;
    WireValues::Vias& vias = wire.vias;
    std::set<std::string> assumed;
    vias.bend = viasBetween(stack, horizontal.order, vertical.order, request.file, assumed);
    vias.active = true;
    vias.toHorizontal.assign(stack.size(), 0);
    vias.toVertical.assign(stack.size(), 0);
    const double scale =
        request.file != nullptr && request.file->viaScale ? *request.file->viaScale : 1;
    vias.bend *= scale;
    for (std::size_t k = 0; k < stack.size(); ++k) {
        if (!stack.routing(k)) continue;
        vias.toHorizontal[k] =
            scale * viasBetween(stack, k, horizontal.order, request.file, assumed);
        vias.toVertical[k] = scale * viasBetween(stack, k, vertical.order, request.file, assumed);
    }
    const std::size_t from = pinsLayer(library, stack);
    const std::string lowest = from == stack.size()
                                   ? std::string("no routing layer")
                                   : stack.name(from) + " to " + request.horizontal + " " +
                                         figureText(vias.toHorizontal[from]) + " ohm, to " +
                                         request.vertical + " " +
                                         figureText(vias.toVertical[from]) + " ohm";
    if (!assumed.empty()) notes.push_back(assumedCuts(assumed));
    notes.push_back(
        "vias: from " + lowest + "; at a bend " + figureText(vias.bend) + " ohm" +
        (scale != 1 ? " (via-scale " + figureText(scale) + " applied)" : std::string()));
}

// Every value the two layers lack, in one failure with the layer-file
// lines that give them (a cut without a value has a default, said apart).
std::optional<Failure> missingValues(const WireLayerRequest& request,
                                     const std::vector<std::string>& layerFaults) {
    if (layerFaults.empty()) return std::nullopt;
    // Each fault is "LAYER: what it lacks", one a layer.
    std::string lines;
    for (const std::string& fault : layerFaults)
        lines += (lines.empty() ? "" : ", ") + routingLineFor(fault.substr(0, fault.find(": ")));
    const std::string option = "--wire-layers " + request.horizontal + "," + request.vertical;
    if (layerFaults.size() == 1) {
        // One layer's values: named as that layer's.
        const std::string& fault = layerFaults[0];
        const std::size_t colon = fault.find(": ");
        return Failure{
            "--wire-layers " + fault.substr(0, colon), 0,
            fault.substr(colon + 2) + " (give its values with --layer-rc FILE: " + lines + ")"};
    }
    std::string text;
    for (std::string fault : layerFaults) {
        // "M1: the LAYER has no WIDTH" among others: "LAYER M1 has no WIDTH".
        const std::size_t colon = fault.find(": the LAYER ");
        if (colon != std::string::npos)
            fault = "LAYER " + fault.substr(0, colon) + fault.substr(colon + 11);
        text += (text.empty() ? "" : "; ") + fault;
    }
    return Failure{option, 0, text + " (give them with --layer-rc FILE: " + lines + ")"};
}

}  // namespace

std::optional<std::string> layerWireValues(const CellLibrary& library, const std::string& name,
                                           const LayerFile* file, double& resistance,
                                           double& capacitance, std::vector<std::string>& notes) {
    if (file != nullptr) {
        const auto found = file->routing.find(name);
        if (found != file->routing.end()) {
            resistance = found->second.resistance;
            capacitance = found->second.capacitance;
            return std::nullopt;
        }
    }
    const auto found = library.layers.find(name);
    if (found == library.layers.end()) return "no such LAYER in the LEF files";
    const LayerValues& layer = found->second;
    const double permittivity =
        file && file->permittivity ? *file->permittivity : kDefaultPermittivity;
    // What the LEF lacks, the geometry may give: R from copper's resistivity
    // over the wire's section, C to the substrate from its width, thickness
    // and height (Sakurai and Tamaru's formula for a line over a plane).
    const bool derivedR = !layer.resistancePerSquare && layer.width && layer.thickness;
    const bool derivedC =
        !layer.capacitancePerSquare && layer.width && layer.thickness && layer.height;
    std::vector<std::string> lacks;
    if (!layer.width || *layer.width <= 0) lacks.push_back("WIDTH");
    if (!layer.resistancePerSquare && !derivedR) lacks.push_back("RESISTANCE RPERSQ");
    if (!layer.capacitancePerSquare && !derivedC) lacks.push_back("CAPACITANCE CPERSQDIST");
    if (!lacks.empty()) {
        std::string text = "the LAYER has no " + lacks[0];
        for (std::size_t k = 1; k < lacks.size(); ++k)
            text += (k + 1 == lacks.size() ? " and " : ", ") + lacks[k];
        return text;
    }
    const double coupling = file && file->coupling ? *file->coupling : kDefaultCoupling;
    const double width = *layer.width;
    if (derivedR) {
        resistance = kCopperResistivity / (width * *layer.thickness);
        notes.push_back(
            "LAYER " + name + " has no RESISTANCE RPERSQ: " + figureText(kCopperResistivity) +
            " ohm um (copper) over WIDTH " + figureText(width) + " and THICKNESS " +
            figureText(*layer.thickness) + " assumed, " + figureText(resistance) + " ohm a micron");
    } else {
        resistance = *layer.resistancePerSquare / width;
    }
    if (derivedC) {
        const double h = *layer.height;
        capacitance = kVacuumPermittivity * permittivity *
                      (1.15 * width / h + 2.80 * std::pow(*layer.thickness / h, 0.222));
        notes.push_back("LAYER " + name +
                        " has no CAPACITANCE CPERSQDIST: its WIDTH, THICKNESS and HEIGHT over "
                        "the substrate give " +
                        figureText(capacitance) + " fF a micron (assumed)");
    } else {
        if (!layer.edgeCapacitance) {
            notes.push_back("LAYER " + name + " has no EDGECAPACITANCE: counted as 0");
        }
        capacitance =
            (*layer.capacitancePerSquare * width + 2 * layer.edgeCapacitance.value_or(0)) * 1000;
    }
    // The gap to a neighbour on the next track; 0: unknown.
    const double spacing = layer.spacing                     ? *layer.spacing
                           : layer.pitch.value_or(0) > width ? *layer.pitch - width
                                                             : 0;
    if (layer.thickness && spacing > 0) {
        capacitance +=
            2 * coupling * kVacuumPermittivity * permittivity * *layer.thickness / spacing;
    } else {
        notes.push_back("LAYER " + name + " has no " +
                        (layer.thickness ? "SPACING or PITCH" : "THICKNESS") +
                        ": no coupling to neighbouring wires counted");
    }
    return std::nullopt;
}

std::optional<double> cutResistance(const CellLibrary& library, const std::string& name,
                                    const LayerFile* file) {
    const auto found = library.layers.find(name);
    if (found == library.layers.end()) return std::nullopt;
    return cutResistanceOf(name, found->second, file);
}

std::optional<Failure> lowestWireLayers(const CellLibrary& library, std::string& horizontal,
                                        std::string& vertical) {
    const LayerStack stack(library);
    const std::size_t pins = pinsLayer(library, stack);
    horizontal.clear();
    vertical.clear();
    for (std::size_t k = pins == stack.size() ? 0 : pins + 1; k < stack.size(); ++k) {
        if (!stack.routing(k)) continue;
        const auto direction = stack.layer(k)->direction;
        if (direction == LayerValues::Direction::horizontal && horizontal.empty()) {
            horizontal = stack.name(k);
        } else if (direction == LayerValues::Direction::vertical && vertical.empty()) {
            vertical = stack.name(k);
        }
    }
    if (horizontal.empty() || vertical.empty()) {
        return Failure{"--spef", 0,
                       "the LEF has no HORIZONTAL and VERTICAL routing layers above the pins' "
                       "layer: name the wire's with --wire-layers HLAYER,VLAYER, or give --rc R,C"};
    }
    return std::nullopt;
}

std::optional<Failure> wireValuesOfLayers(const CellLibrary& library,
                                          const WireLayerRequest& request, WireValues& wire,
                                          std::vector<std::string>& notes) {
    const std::string* names[2] = {&request.horizontal, &request.vertical};
    const LayerValues* layers[2] = {nullptr, nullptr};
    const std::string option = "--wire-layers " + request.horizontal + "," + request.vertical;
    for (int k = 0; k < 2; ++k) {
        const auto found = library.layers.find(*names[k]);
        if (found == library.layers.end()) {
            return Failure{"--wire-layers " + *names[k], 0, "no such LAYER in the LEF files"};
        }
        layers[k] = &found->second;
        const auto type = found->second.type;
        if (type == LayerValues::Type::cut || type == LayerValues::Type::masterslice) {
            return Failure{"--wire-layers " + *names[k], 0,
                           std::string("a ") +
                               (type == LayerValues::Type::cut ? "CUT" : "MASTERSLICE") +
                               " layer: wires run on ROUTING layers"};
        }
    }
    // Each layer in its direction, where the LEF gives one.
    using Direction = LayerValues::Direction;
    const Direction want[2] = {Direction::horizontal, Direction::vertical};
    const bool wrong[2] = {
        layers[0]->direction != Direction::none && layers[0]->direction != want[0],
        layers[1]->direction != Direction::none && layers[1]->direction != want[1]};
    if (wrong[0] && wrong[1]) {
        return Failure{option, 0,
                       request.horizontal + " is VERTICAL and " + request.vertical +
                           " HORIZONTAL: the horizontal layer comes first (--wire-layers " +
                           request.vertical + "," + request.horizontal + ")"};
    }
    for (int k = 0; k < 2; ++k) {
        if (wrong[k]) {
            return Failure{option, 0,
                           *names[k] + " is " + directionWord(layers[k]->direction) + ", and the " +
                               (k == 0 ? "first" : "second") + " layer carries the " +
                               (k == 0 ? "horizontal" : "vertical") + " wire"};
        }
    }
    double resistance[2] = {0, 0};
    double capacitance[2] = {0, 0};
    std::string said = "wire per micron:";
    std::vector<std::string> layerFaults;
    for (int k = 0; k < 2; ++k) {
        const std::string& name = *names[k];
        if (auto missing = layerWireValues(library, name, request.file, resistance[k],
                                           capacitance[k], notes)) {
            if (k == 0 || name != *names[0]) layerFaults.push_back(name + ": " + *missing);
        }
        said += std::string(k == 0 ? " horizontal " : "; vertical ") + name + " R " +
                figureText(resistance[k]) + " ohm, C " + figureText(capacitance[k]) + " fF";
    }
    if (auto failure = missingValues(request, layerFaults)) return failure;
    notes.push_back(said);
    wire.horizontalResistance = resistance[0];
    wire.horizontalCapacitance = capacitance[0];
    wire.verticalResistance = resistance[1];
    wire.verticalCapacitance = capacitance[1];
    const LayerStack stack(library);
    const LayerPair pair{*layers[0], *layers[1]};
    viasOfLayers(library, stack, request, pair, wire, notes);
    return std::nullopt;
}
