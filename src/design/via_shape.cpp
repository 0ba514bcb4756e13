#include "design/via_shape.h"

#include <algorithm>
#include <string>

void ViaShapeBuilder::layer(std::string_view name) {
    if (std::find(shape_.layers.begin(), shape_.layers.end(), name) == shape_.layers.end()) {
        shape_.layers.emplace_back(name);
    }
    const auto found = library_.layers.find(std::string(name));
    onCut_ = found != library_.layers.end() && found->second.type == LayerValues::Type::cut;
}

void ViaShapeBuilder::shape() {
    if (onCut_) ++shape_.cuts;
}

void ViaShapeBuilder::layers(std::string_view bottom, std::string_view cut, std::string_view top) {
    for (const std::string_view name : {bottom, cut, top}) shape_.layers.emplace_back(name);
}

void ViaShapeBuilder::rowsAndColumns(std::uint32_t rows, std::uint32_t columns) {
    rows_ = rows;
    columns_ = columns;
}

ViaShape ViaShapeBuilder::finish() const {
    ViaShape shape = shape_;
    if (rows_ > 0 && columns_ > 0) shape.cuts = rows_ * columns_;
    return shape;
}
