/*
 * Turns a choice of LEF layers into per-micron wire values and gathers the pin layers of a DEF to
 * go with them. readLayeredWire needs its order: the LEFs fill the library, the pin layers are
 * resolved in it, and the wire values and the DEF's pins are then read against it. PinLayerCursor
 * walks the collected layers, one flat array, advancing by each net's pin count. Failures are
 * returned as values, and a DesignError thrown while reading is converted into one.
 */
#include "design/layered_wire.h"

#include <stdexcept>

#include "circuit_files.h"
#include "design/def_reader.h"
#include "design/design_error.h"
#include "design/layer_file.h"
#include "design/lef_reader.h"
#include "design/net_file_writer.h"
#include "design/wire_model.h"
#include "support/output_buffer.h"

std::optional<ConversionFailure> wireOfLayers(const CellLibrary& library, const LayerChoice& choice,
                                              WireValues& wire) {
    LayerFile file;
    if (!choice.layerFile.empty()) {
        if (auto failure = readLayerFile(choice.layerFile, library, file)) return failure;
    }
    std::vector<std::string> notes;
    // A null pointer tells wireValuesOfLayers that no layer file was chosen, which differs from a
    // file that was read and gave nothing.
    const WireLayerRequest layers{choice.horizontal, choice.vertical,
                                  choice.layerFile.empty() ? nullptr : &file};
    if (auto failure = wireValuesOfLayers(library, layers, wire, notes)) return failure;
    for (const std::string& note : notes) reportNote("--wire-layers", note);
    return std::nullopt;
}

std::optional<ConversionFailure> readPinFacts(const std::string& design, const CellLibrary& library,
                                              PinDirections& directions, PinLayers& layers,
                                              RoutedWires* routes) {
    try {
        // The net text is made and dropped net by net: only the pins' facts are kept.
        OutputBuffer text(OutputBuffer::kInMemory);
        NetFileWriter writer(text, [&text] { text.clear(); });
        // Emptied before reading, so containers that a caller uses again do not mix the pins of
        // two designs.
        directions.clear();
        layers.clear();
        writer.keepPinFactsIn(directions, layers);
        readDef(design, library, writer, nullptr, routes);
    } catch (const DesignError& error) {
        return error.failure();
    } catch (const std::length_error&) {
        return ConversionFailure{design, 0, "too many names to hold"};
    }
    return std::nullopt;
}

std::optional<ConversionFailure> readLayeredWire(const std::string& design,
                                                 const std::vector<std::string>& lefs,
                                                 const LayerChoice& choice, LayeredWire& result) {
    CellLibrary library;
    try {
        for (const std::string& lef : lefs) readLef(lef, library);
    } catch (const DesignError& error) {
        return error.failure();
    }
    // Waits for the last LEF, since a macro's pin may name a layer that a later file defines.
    library.resolvePinLayers();
    if (auto failure = wireOfLayers(library, choice, result.wire)) return failure;
    PinDirections directions;
    return readPinFacts(design, library, directions, result.layers);
}

const std::int16_t* PinLayerCursor::next(const NamedTree& net,
                                         std::optional<ConversionFailure>& failure) {
    // With 5 layers and next_ at 3, a net of 3 pins would reach 6, so it fails before a pointer
    // past the array is handed out.
    if (next_ + net.pinNames.size() > layers_.size()) {
        failure = anotherDesign(true);
        return nullptr;
    }
    const std::int16_t* at = layers_.data() + next_;
    next_ += net.pinNames.size();
    return at;
}

std::optional<ConversionFailure> PinLayerCursor::finish() const {
    // Layers left over mean that the DEF has more pins than the nets asked for.
    if (next_ != layers_.size()) return anotherDesign(false);
    return std::nullopt;
}

ConversionFailure PinLayerCursor::anotherDesign(bool fewer) const {
    return ConversionFailure{design_, 0,
                             std::string(fewer ? "has fewer" : "has more") + " pins than " +
                                 netPathOf(circuitName_) + ": is it the design " + circuitName_ +
                                 " was imported from?"};
}
