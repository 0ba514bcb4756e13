/*
 * Turns the LEF's layer data and an optional layer file into the resistance, capacitance and
 * coupling of wire a micron, and into via resistances. wireValuesOfLayers is the main path: it
 * checks the two named layers, takes each one's figures from layerWireValues, joins what is
 * missing into one failure, and last sums the vias over the layer stack. The layer file's values
 * come before the LEF's, and geometry or defaults fill gaps. On failure `wire` is left as it was,
 * though notes may already have been added.
 */
#include "parasitics/wire_model.h"

#include "support/number_text.h"

#include "parasitics/layer_stack.h"
#include "parasitics/wire_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Whatever is not horizontal reads as VERTICAL, so a layer without a direction must not be passed;
// the caller asks only about a layer whose given direction is the wrong one.
const char* directionWord(LayerValues::Direction direction) {
    return direction == LayerValues::Direction::horizontal ? "HORIZONTAL" : "VERTICAL";
}

// A layer's tracks apart: its PITCH, else WIDTH and SPACING; 0: unknown.
double pitchOf(const LayerValues& layer) {
    if (layer.pitch) return *layer.pitch;
    // The 0 matters later: addDensity builds no density unless both pitches are above 0.
    return layer.width && layer.spacing ? *layer.width + *layer.spacing : 0;
}

// The two layers of the wire.
struct LayerPair {
    // References into the library's layers, valid only as long as the library keeps them.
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
    // Only places strictly between the two count, whichever is the higher. In a stack M1, V1, M2,
    // V2, M3, going from M1 to M3 or back adds V1 and V2; a layer to itself adds nothing.
    for (std::size_t k = std::min(a, b) + 1; k < std::max(a, b); ++k) {
        if (!stack.cut(k)) continue;
        const auto value = cutResistanceOf(stack.name(k), *stack.layer(k), file);
        // A set, so a cut crossed by many sums is named once in the note.
        if (!value) assumed.insert(stack.name(k));
        ohms += value.value_or(kDefaultCutResistance);
    }
    return ohms;
}

// "CUT layer V1 has no RESISTANCE: 5 ohm a cut assumed (give ...)".
std::string assumedCuts(const std::set<std::string>& assumed) {
    std::string names;
    std::string lines;
    // The set runs in name order, which keeps the text the same from run to run. V1 and V2 read
    // "CUT layers V1, V2 have no RESISTANCE", with one layer-file line for each.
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
            // Pins with a negative order or one past the stack are left out. The sign is tested
            // first, because the cast would turn a negative order into a huge index.
            if (pin.layerOrder >= 0 && std::size_t(pin.layerOrder) < pins.size())
                ++pins[std::size_t(pin.layerOrder)];
        }
    }
    // The stack's size stands for "no routing layer"; callers must test for it before using the
    // result as a place.
    std::size_t most = stack.size();
    for (std::size_t k = 0; k < stack.size(); ++k) {
        if (!stack.routing(k)) continue;
        // The first routing layer is taken whatever its count, even 0, and a later one only with
        // strictly more pins. Counts 3, 7, 7 pick the second layer, so a tie goes to the lower
        // place.
        if (most == stack.size() || pins[k] > pins[most]) most = k;
    }
    return most;
}

// Fills the via resistances: one for a bend between the two wire layers, and two tables, by place
// in the stack, from each routing layer to either wire layer. The sums share one set of cuts
// without a value, so a single note names them all.
void viasOfLayers(const CellLibrary& library, const LayerStack& stack,
                  const WireLayerRequest& request, const LayerPair& pair, WireValues& wire,
                  std::vector<std::string>& notes) {
    const LayerValues& horizontal = pair.horizontal;
    const LayerValues& vertical = pair.vertical;
    WireValues::Vias& vias = wire.vias;
    std::set<std::string> assumed;
    // A layer's `order` is used as its place in `stack`, so both must come from the same library.
    vias.bend = viasBetween(stack, horizontal.order, vertical.order, request.file, assumed);
    vias.active = true;
    // Places that are not routing layers keep 0 in both tables.
    vias.toHorizontal.assign(stack.size(), 0);
    vias.toVertical.assign(stack.size(), 0);
    const double scale =
        request.file != nullptr && request.file->viaScale ? *request.file->viaScale : 1;
    // The scale applies to the bend and the tables alike, and to assumed cuts as well as given
    // ones: two cuts of 5 ohm at scale 0.5 make 5 ohm.
    vias.bend *= scale;
    for (std::size_t k = 0; k < stack.size(); ++k) {
        if (!stack.routing(k)) continue;
        vias.toHorizontal[k] =
            scale * viasBetween(stack, k, horizontal.order, request.file, assumed);
        vias.toVertical[k] = scale * viasBetween(stack, k, vertical.order, request.file, assumed);
    }
    // This layer only picks the figures shown in the note; the tables above do not depend on it.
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
    // The text before the first colon and space is the layer's name: "M1: the LAYER has no WIDTH"
    // asks routingLineFor for M1's line. Faults must keep that form, as the code below splits them
    // the same way.
    for (const std::string& fault : layerFaults)
        lines += (lines.empty() ? "" : ", ") + routingLineFor(fault.substr(0, fault.find(": ")));
    const std::string option = "--wire-layers " + request.horizontal + "," + request.vertical;
    if (layerFaults.size() == 1) {
        // One layer's values: named as that layer's.
        const std::string& fault = layerFaults[0];
        // Skipping two characters drops the colon and the space, so the name goes into the
        // failure's label and the message starts with "the LAYER has no".
        const std::size_t colon = fault.find(": ");
        return Failure{
            "--wire-layers " + fault.substr(0, colon), 0,
            fault.substr(colon + 2) + " (give its values with --layer-rc FILE: " + lines + ")"};
    }
    std::string text;
    for (std::string fault : layerFaults) {
        // "M1: the LAYER has no WIDTH" among others: "LAYER M1 has no WIDTH".
        const std::size_t colon = fault.find(": the LAYER ");
        // The text searched for has twelve characters and eleven are dropped; the space that stays
        // parts the name from "has no". A fault worded otherwise, such as "no such LAYER in the
        // LEF files", is kept whole.
        if (colon != std::string::npos)
            fault = "LAYER " + fault.substr(0, colon) + fault.substr(colon + 11);
        text += (text.empty() ? "" : "; ") + fault;
    }
    return Failure{option, 0, text + " (give them with --layer-rc FILE: " + lines + ")"};
}

// A layer's capacitance to the substrate a micron (fF): the LEF's where
// it is within kPlausibleCapacitanceFactor of the geometry's (a line over a
// plane at `height`; 0: unknown), else the geometry's, each choice said.
double groundCapacitance(const std::string& name, const LayerValues& layer, double epsilon,
                         double height, std::vector<std::string>& notes) {
    const double width = layer.width.value_or(0);
    const bool geometric = width > 0 && layer.thickness && height > 0;
    // The first term is the plate under the wire, the second the fringe from its sides. Width 0.5,
    // thickness 1 and height 1 give epsilon * (0.575 + 2.80) = 3.375 epsilon.
    const double geometry =
        geometric
            ? epsilon * (1.15 * width / height + 2.80 * std::pow(*layer.thickness / height, 0.222))
            : 0;
    // The geometry is known on this path, because layerWireValues has already turned away a layer
    // with neither CPERSQDIST nor a full geometry. Without that check the 0 above would be
    // returned as a real value.
    if (!layer.capacitancePerSquare) {
        notes.push_back("LAYER " + name +
                        " has no CAPACITANCE CPERSQDIST: its WIDTH, THICKNESS and HEIGHT over "
                        "the substrate give " +
                        figureText(geometry) + " fF a micron (assumed)");
        return geometry;
    }
    // The area part counts once over the width and the edge part once for each side; 1000 takes pF
    // to fF. With 0.00005 a square micron, width 0.2 and edge 0.00004 this is (0.00001 + 0.00008)
    // * 1000 = 0.09 fF.
    const double given =
        (*layer.capacitancePerSquare * width + 2 * layer.edgeCapacitance.value_or(0)) * 1000;
    // Compared both ways, so a value too small is turned down like one too large, and a given 0
    // fails against a positive geometry. Where the geometry is unknown there is nothing to compare
    // with, and the LEF's value stands.
    const bool plausible = !geometric || (given <= kPlausibleCapacitanceFactor * geometry &&
                                          geometry <= kPlausibleCapacitanceFactor * given);
    if (plausible) {
        if (!layer.edgeCapacitance)
            notes.push_back("LAYER " + name + " has no EDGECAPACITANCE: counted as 0");
        return given;
    }
    notes.push_back("LAYER " + name + "'s CAPACITANCE gives " + figureText(given) +
                    " fF a micron to the substrate, its geometry " + figureText(geometry) +
                    " (WIDTH, THICKNESS, " + (layer.height ? "HEIGHT" : "a plate's height") +
                    "): the geometry's taken (give the layer's own value with --layer-rc FILE: " +
                    routingLineFor(name) + ")");
    return geometry;
}

}  // namespace

// Finds one layer's figures a micron. A layer listed in the layer file takes its resistance and
// capacitance from there, even if the LEF does not know it; otherwise they come from the LEF, with
// geometry for the gaps. The returned text tells what is lacking, and `values` is then not
// written.
std::optional<std::string> layerWireValues(const CellLibrary& library, const std::string& name,
                                           const LayerFile* file, LayerWire& values,
                                           std::vector<std::string>& notes) {
    const auto found = library.layers.find(name);
    const LayerValues* layer = found != library.layers.end() ? &found->second : nullptr;
    const double epsilon = kVacuumPermittivity * permittivityOf(file);
    // The coupling to both neighbouring tracks, where the LEF gives what it takes.
    const auto coupling = [&](double factor) {
        // The layer can be null here: the layer file may list one that the LEF lacks, and then
        // there is no geometry to couple by.
        if (layer == nullptr) return 0.0;
        if (const auto full = neighbourCoupling(*layer, file)) return factor * *full;
        notes.push_back("LAYER " + name + " has no " +
                        (layer->thickness ? "SPACING or PITCH" : "THICKNESS") +
                        ": no coupling to neighbouring wires counted");
        return 0.0;
    };
    if (file != nullptr) {
        const auto given = file->routing.find(name);
        if (given != file->routing.end()) {
            values.resistance = given->second.resistance;
            values.capacitance = given->second.capacitance;
            // Without a coupling factor in the file the coupling is 0 here, unlike the LEF path
            // below, which falls back to kDefaultCoupling.
            values.coupling = file->coupling ? coupling(*file->coupling) : 0;
            return std::nullopt;
        }
    }
    if (layer == nullptr) return "no such LAYER in the LEF files";
    const double width = layer->width.value_or(0);
    // The height of the wire over the substrate: the LEF's, else that of a
    // plate whose capacitance is CPERSQDIST.
    const double height = layer->height ? *layer->height
                          : layer->capacitancePerSquare && *layer->capacitancePerSquare > 0
                              ? epsilon / (*layer->capacitancePerSquare * 1000)
                              : 0;
    // What the LEF lacks, the geometry may give: R from copper's resistivity
    // over the wire's section, C to the substrate from its width, thickness
    // and height (Sakurai and Tamaru's formula for a line over a plane).
    const bool derivedR = !layer->resistancePerSquare && width > 0 && layer->thickness;
    // A height worked back from CPERSQDIST counts too, so the LEF's capacitance can be checked
    // even without HEIGHT. An epsilon of 0.03 over 0.00005 * 1000 makes a height of 0.6.
    const bool geometric = width > 0 && layer->thickness && height > 0;
    std::vector<std::string> lacks;
    // A width of 0 counts as lacking, since the resistance is divided by it below. The gaps are
    // gathered rather than returned at the first, so one message names them all.
    if (width <= 0) lacks.push_back("WIDTH");
    if (!layer->resistancePerSquare && !derivedR) lacks.push_back("RESISTANCE RPERSQ");
    if (!layer->capacitancePerSquare && !geometric) lacks.push_back("CAPACITANCE CPERSQDIST");
    if (!lacks.empty()) {
        std::string text = "the LAYER has no " + lacks[0];
        // Three gaps read "WIDTH, RESISTANCE RPERSQ and CAPACITANCE CPERSQDIST".
        for (std::size_t k = 1; k < lacks.size(); ++k)
            text += (k + 1 == lacks.size() ? " and " : ", ") + lacks[k];
        return text;
    }
    if (derivedR) {
        // Resistivity over the wire's section is ohm a micron: 0.02 ohm um over 0.1 by 0.2 um
        // would be 1 ohm.
        values.resistance = kCopperResistivity / (width * *layer->thickness);
        notes.push_back("LAYER " + name + " has no RESISTANCE RPERSQ: " +
                        figureText(kCopperResistivity) + " ohm um (copper) over WIDTH " +
                        figureText(width) + " and THICKNESS " + figureText(*layer->thickness) +
                        " assumed, " + figureText(values.resistance) + " ohm a micron");
    } else {
        // A micron of wire 0.1 wide is ten squares, so 0.2 ohm a square makes 2 ohm.
        values.resistance = *layer->resistancePerSquare / width;
    }
    const double ground = groundCapacitance(name, *layer, epsilon, height, notes);
    // The scale touches only a capacitance from the LEF or the geometry; one given in the layer
    // file has been returned above unscaled.
    const double scale = file && file->groundScale ? *file->groundScale : kDefaultGroundScale;
    values.capacitance = scale * ground;
    values.coupling = coupling(file && file->coupling ? *file->coupling : kDefaultCoupling);
    return std::nullopt;
}

double permittivityOf(const LayerFile* file) {
    return file && file->permittivity ? *file->permittivity : kDefaultPermittivity;
}

// The wire and its two neighbours taken as parallel plates, as high as the wire is thick, hence
// the factor 2. Thickness 0.2 and spacing 0.1 give 2 * 0.2 / 0.1 = 4 times the permittivity.
// Nothing when the gap cannot be told.
std::optional<double> neighbourCoupling(const LayerValues& layer, const LayerFile* file) {
    if (!layer.width || !layer.thickness) return std::nullopt;
    const double width = *layer.width;
    // Without SPACING the gap is what the pitch leaves beside the wire: pitch 0.3 and width 0.1
    // give 0.2. A pitch no larger than the width gives 0, which the test below turns into no
    // value.
    const double spacing = layer.spacing                     ? *layer.spacing
                           : layer.pitch.value_or(0) > width ? *layer.pitch - width
                                                             : 0;
    if (!(spacing > 0)) return std::nullopt;
    return 2 * kVacuumPermittivity * permittivityOf(file) * *layer.thickness / spacing;
}

std::optional<double> cutResistance(const CellLibrary& library, const std::string& name,
                                    const LayerFile* file) {
    const auto found = library.layers.find(name);
    // A name the LEF does not have gives nothing, even when the layer file has a value for it.
    if (found == library.layers.end()) return std::nullopt;
    return cutResistanceOf(name, found->second, file);
}

std::optional<Failure> lowestWireLayers(const CellLibrary& library, std::string& horizontal,
                                        std::string& vertical) {
    const LayerStack stack(library);
    const std::size_t pins = pinsLayer(library, stack);
    horizontal.clear();
    vertical.clear();
    // The search starts just above the pins' layer. With no routing layer at all it starts at 0,
    // finds nothing, and ends in the failure below.
    for (std::size_t k = pins == stack.size() ? 0 : pins + 1; k < stack.size(); ++k) {
        if (!stack.routing(k)) continue;
        const auto direction = stack.layer(k)->direction;
        // The test for an empty name keeps the first layer of each direction, which is the lowest.
        // With pins on M1, a vertical M2 and a horizontal M3 and M5, the result is M3 and M2.
        if (direction == LayerValues::Direction::horizontal && horizontal.empty()) {
            horizontal = stack.name(k);
        } else if (direction == LayerValues::Direction::vertical && vertical.empty()) {
            vertical = stack.name(k);
        }
    }
    // One of the two names may already be set when this fails, so neither is to be used then.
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
    // Throughout this function index 0 is the horizontal layer and index 1 the vertical one.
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
    // A layer without a direction is never wrong here and may carry either wire.
    const bool wrong[2] = {
        layers[0]->direction != Direction::none && layers[0]->direction != want[0],
        layers[1]->direction != Direction::none && layers[1]->direction != want[1]};
    // Both wrong means the two names are swapped, so the message can offer the option with the
    // names turned round. This case must come before the loop, which would report only the first
    // layer.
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
    LayerWire values[2];
    std::string said = "wire per micron:";
    std::vector<std::string> layerFaults;
    for (int k = 0; k < 2; ++k) {
        const std::string& name = *names[k];
        if (auto missing = layerWireValues(library, name, request.file, values[k], notes)) {
            // The same layer may be named for both directions; its fault is then listed once,
            // which also lets missingValues use its wording for a single layer.
            if (k == 0 || name != *names[0]) layerFaults.push_back(name + ": " + *missing);
        }
        said += std::string(k == 0 ? " horizontal " : "; vertical ") + name + " R " +
                figureText(values[k].resistance) + " ohm, C " + figureText(values[k].capacitance) +
                " fF";
        if (values[k].coupling > 0) {
            said += " and " + figureText(values[k].coupling) +
                    " fF where other nets' wire takes both neighbouring tracks";
        }
    }
    // Tested only after both layers have been tried, so one failure covers the gaps of both, and
    // before anything is written to `wire`.
    if (auto failure = missingValues(request, layerFaults)) return failure;
    notes.push_back(said);
    wire.horizontalResistance = values[0].resistance;
    wire.horizontalCapacitance = values[0].capacitance;
    wire.verticalResistance = values[1].resistance;
    wire.verticalCapacitance = values[1].capacitance;
    wire.coupling.horizontal = values[0].coupling;
    wire.coupling.vertical = values[1].coupling;
    wire.horizontalPitch = pitchOf(*layers[0]);
    wire.verticalPitch = pitchOf(*layers[1]);
    // Without a value in the layer file, `wire` keeps the pin capacitance it came with.
    if (request.file != nullptr && request.file->pinCapacitance) {
        wire.pinCapacitance = *request.file->pinCapacitance;
        notes.push_back("each pin reached with " + figureText(wire.pinCapacitance) + " fF");
    }
    const LayerStack stack(library);
    const LayerPair pair{*layers[0], *layers[1]};
    viasOfLayers(library, stack, request, pair, wire, notes);
    return std::nullopt;
}
