/*
 * Turns the two layers a request names into resistance and capacitance per micron for horizontal
 * and vertical wires. Both names are looked up and their types checked first, then their
 * directions, and only then are values worked out: from the layer file where it lists the layer,
 * otherwise from the LEF's own layer values. `wire` is written only when both layers succeed,
 * while notes gathered before a failure stay in `notes`.
 */
#include "design/wire_model.h"

#include <cstdio>

namespace {

const char* directionWord(LayerValues::Direction direction) {
    return direction == LayerValues::Direction::horizontal ? "HORIZONTAL" : "VERTICAL";
}

std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

const char* const kLayerFileHint =
    " (give its values with --layer-rc FILE: 'routing LAYER R_OHM_PER_UM C_FF_PER_UM')";

}  // namespace

std::optional<ConversionFailure> wireValuesOfLayers(const CellLibrary& library,
                                                    const WireLayerRequest& request,
                                                    WireValues& wire,
                                                    std::vector<std::string>& notes) {
    // Index 0 is the horizontal layer and 1 the vertical one in each pair of arrays in this
    // function.
    const std::string* names[2] = {&request.horizontal, &request.vertical};
    const LayerValues* layers[2] = {nullptr, nullptr};
    const std::string option = "--wire-layers " + request.horizontal + "," + request.vertical;
    for (int k = 0; k < 2; ++k) {
        const auto found = library.layers.find(*names[k]);
        if (found == library.layers.end()) {
            return ConversionFailure{"--wire-layers " + *names[k], 0,
                                     "no such LAYER in the LEF files"};
        }
        layers[k] = &found->second;
        const auto type = found->second.type;
        if (type == LayerValues::Type::cut || type == LayerValues::Type::masterslice) {
            return ConversionFailure{
                "--wire-layers " + *names[k], 0,
                std::string("a ") + (type == LayerValues::Type::cut ? "CUT" : "MASTERSLICE") +
                    " layer: wires run on ROUTING layers"};
        }
    }
    // Each layer in its direction, where the LEF gives one.
    using Direction = LayerValues::Direction;
    const Direction want[2] = {Direction::horizontal, Direction::vertical};
    // A layer without a direction suits either place; only a stated direction that differs counts
    // as wrong.
    const bool wrong[2] = {layers[0]->direction != Direction::none && layers[0]->direction != want[0],
                           layers[1]->direction != Direction::none && layers[1]->direction != want[1]};
    // Tested before the single-layer loop, which would stop at the first layer and never suggest
    // swapping the two.
    if (wrong[0] && wrong[1]) {
        return ConversionFailure{option, 0,
                                 request.horizontal + " is VERTICAL and " + request.vertical +
                                     " HORIZONTAL: the horizontal layer comes first (--wire-layers " +
                                     request.vertical + "," + request.horizontal + ")"};
    }
    for (int k = 0; k < 2; ++k) {
        if (wrong[k]) {
            return ConversionFailure{option, 0,
                                     *names[k] + " is " + directionWord(layers[k]->direction) +
                                         ", and the " + (k == 0 ? "first" : "second") +
                                         " layer carries the " +
                                         (k == 0 ? "horizontal" : "vertical") + " wire"};
        }
    }
    // Each default steps in on its own: a file that gives only the coupling still gets the default
    // permittivity.
    const double permittivity =
        request.file && request.file->permittivity ? *request.file->permittivity
                                                   : kDefaultPermittivity;
    const double coupling =
        request.file && request.file->coupling ? *request.file->coupling : kDefaultCoupling;
    double resistance[2] = {0, 0};
    double capacitance[2] = {0, 0};
    std::string said = "wire per micron:";
    for (int k = 0; k < 2; ++k) {
        const std::string& name = *names[k];
        const LayerValues& layer = *layers[k];
        // Without a file, `given` belongs to no map and must not be compared with end(), so the
        // test below checks request.file first.
        const auto given = request.file ? request.file->routing.find(name)
                                        : std::unordered_map<std::string, LayerFile::Wire>::const_iterator{};
        // A layer the file lists needs nothing from the LEF: the checks for missing values and
        // their notes are skipped.
        if (request.file && given != request.file->routing.end()) {
            resistance[k] = given->second.resistance;
            capacitance[k] = given->second.capacitance;
        } else {
            const char* missing = nullptr;
            // The width divides the resistance below, so zero or less is treated like a missing
            // one.
            if (!layer.width || *layer.width <= 0) {
                missing = "the LAYER has no WIDTH";
            } else if (!layer.resistancePerSquare) {
                missing = "the LAYER has no RESISTANCE RPERSQ";
            } else if (!layer.capacitancePerSquare) {
                missing = "the LAYER has no CAPACITANCE CPERSQDIST";
            }
            if (missing != nullptr) {
                return ConversionFailure{"--wire-layers " + name, 0, missing + std::string(kLayerFileHint)};
            }
            if (!layer.edgeCapacitance) {
                notes.push_back("LAYER " + name + " has no EDGECAPACITANCE: counted as 0");
            }
            const double width = *layer.width;
            // A micron of wire holds 1 / width squares: 0.1 ohm per square at a width of 0.2 gives
            // 0.5 ohm.
            resistance[k] = *layer.resistancePerSquare / width;
            // The area term grows with the width, the edge term counts both sides, and 1000 turns
            // pF into fF: 0.0001 * 0.2 + 2 * 0.00005 = 0.00012 pF, so 0.12 fF.
            capacitance[k] =
                (*layer.capacitancePerSquare * width + 2 * layer.edgeCapacitance.value_or(0)) *
                1000;
            // The gap to a neighbour on the next track; 0: unknown.
            const double spacing = layer.spacing          ? *layer.spacing
                                   : layer.pitch.value_or(0) > width ? *layer.pitch - width
                                                                     : 0;
            // Parallel plates: the wire's side wall, as high as the layer is thick, faces a
            // neighbour on both sides, hence the 2. The test on spacing also keeps the division
            // away from 0.
            if (layer.thickness && spacing > 0) {
                capacitance[k] += 2 * coupling * kVacuumPermittivity * permittivity *
                                  *layer.thickness / spacing;
            } else {
                notes.push_back("LAYER " + name + " has no " +
                                (layer.thickness ? "SPACING or PITCH" : "THICKNESS") +
                                ": no coupling to neighbouring wires counted");
            }
        }
        said += std::string(k == 0 ? " horizontal " : "; vertical ") + name + " R " +
                figure(resistance[k]) + " ohm, C " + figure(capacitance[k]) + " fF";
    }
    notes.push_back(said);
    // Filled by position: resistance then capacitance, the horizontal pair before the vertical
    // one.
    wire = WireValues{resistance[0], capacitance[0], resistance[1], capacitance[1]};
    return std::nullopt;
}
