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
    const WireLayerRequest layers{choice.horizontal, choice.vertical,
                                  choice.layerFile.empty() ? nullptr : &file};
    if (auto failure = wireValuesOfLayers(library, layers, wire, notes)) return failure;
    for (const std::string& note : notes) reportNote("--wire-layers", note);
    return std::nullopt;
}

std::optional<ConversionFailure> readLayeredWire(const std::string& design,
                                                 const std::vector<std::string>& lefs,
                                                 const LayerChoice& choice, LayeredWire& result) {
    try {
        CellLibrary library;
        for (const std::string& lef : lefs) readLef(lef, library);
        library.resolvePinLayers();
        if (auto failure = wireOfLayers(library, choice, result.wire)) return failure;
        // The net text is made and dropped net by net: only the layers are kept.
        OutputBuffer text(OutputBuffer::kInMemory);
        NetFileWriter writer(text, [&text] { text.clear(); });
        PinDirections directions;
        result.layers.clear();
        writer.keepPinFactsIn(directions, result.layers);
        readDef(design, library, writer, nullptr);
    } catch (const DesignError& error) {
        return error.failure();
    } catch (const std::length_error&) {
        return ConversionFailure{design, 0, "too many names to hold"};
    }
    return std::nullopt;
}

ConversionFailure pinsOfAnotherDesign(const std::string& design, const std::string& circuitName,
                                      bool fewer) {
    return ConversionFailure{design, 0,
                             std::string(fewer ? "has fewer" : "has more") + " pins than " +
                                 netPathOf(circuitName) + ": is it the design " + circuitName +
                                 " was imported from?"};
}
