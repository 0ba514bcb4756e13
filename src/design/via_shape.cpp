/*
 * Gathers a via's layer names and its number of cuts from calls made while the via's text is read.
 * Shapes are tallied one by one while the current layer is a cut layer; a row and column count,
 * once read, replaces that tally in finish().
 */
#include "design/via_shape.h"

#include <algorithm>
#include <string>

#include "design/design_number.h"

void ViaShapeBuilder::layer(std::string_view name) {
    if (std::find(shape_.layers.begin(), shape_.layers.end(), name) == shape_.layers.end()) {
        shape_.layers.emplace_back(name);
    }
    // A name the library does not know counts as no cut layer, so shapes after it add nothing.
    const auto found = library_.layers.find(std::string(name));
    onCut_ = found != library_.layers.end() && found->second.type == LayerValues::Type::cut;
}

void ViaShapeBuilder::shape() {
    if (onCut_) ++shape_.cuts;
}

void ViaShapeBuilder::readLayers(TokenReader& in, const std::string& what) {
    for (int k = 0; k < 3; ++k) shape_.layers.emplace_back(in.expect(what));
}

namespace {

std::uint32_t cutCount(TokenReader& in, const std::string& what) {
    const std::string_view word = in.expect(what);
    const auto count = parseWhole(word);
    if (!count || *count < 1 || *count > 10000) {
        in.fail("ROWCOL takes two whole numbers from 1 to 10000, not '" + std::string(word) + "'");
    }
    return static_cast<std::uint32_t>(*count);
}

}  // namespace

void ViaShapeBuilder::readRowsAndColumns(TokenReader& in, const std::string& what) {
    rows_ = cutCount(in, what);
    columns_ = cutCount(in, what);
}

ViaShape ViaShapeBuilder::finish() const {
    ViaShape shape = shape_;
    // ROWCOL 2 3 gives 6 cuts; the largest product, 100,000,000, fits 32 bits.
    if (rows_ > 0 && columns_ > 0) shape.cuts = rows_ * columns_;
    return shape;
}
