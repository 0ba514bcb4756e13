/*
 * Joins the LEF files, the optional layer file and the DEF's pins into wire values.
 * readLayeredWire fills a library, passes it to wireOfLayers and then reads the pins, stopping at
 * the first failure.
 */
#include "parasitics/layered_wire.h"

#include "design/design_error.h"
#include "design/lef_reader.h"
#include "parasitics/layer_file.h"
#include "parasitics/wire_model.h"

std::optional<Failure> wireOfLayers(const CellLibrary& library, const LayerChoice& choice,
                                    WireValues& wire, std::vector<std::string>& notes) {
    LayerFile file;
    if (!choice.layerFile.empty()) {
        if (auto failure = readLayerFile(choice.layerFile, library, file)) return failure;
    }
    // A null file tells the request that no layer file was given; otherwise it points at the local
    // `file`, which lives only until this function returns.
    const WireLayerRequest layers{choice.horizontal, choice.vertical,
                                  choice.layerFile.empty() ? nullptr : &file};
    return wireValuesOfLayers(library, layers, wire, notes);
}

std::optional<Failure> readLayeredWire(const std::string& design,
                                       const std::vector<std::string>& lefs,
                                       const LayerChoice& choice, LayeredWire& result,
                                       std::vector<std::string>& notes) {
    CellLibrary library;
    // The LEF reader reports by exception, turned here into the returned Failure.
    try {
        for (const std::string& lef : lefs) readLef(lef, library);
    } catch (const DesignError& error) {
        return error.failure();
    }
    library.resolvePinLayers();
    if (auto failure = wireOfLayers(library, choice, result.wire, notes)) return failure;
    return readPinFacts(design, library, result.pins);
}
