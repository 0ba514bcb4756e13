/*
 * Indexes the library's layers by their `order`, keeping pointers to the map's own entries and
 * names. A place no layer fills stays null, which the queries answer with an empty name or false.
 */
#include "parasitics/layer_stack.h"

LayerStack::LayerStack(const CellLibrary& library)
    : layers_(library.layers.size(), nullptr), names_(library.layers.size(), nullptr) {
    for (const auto& [name, layer] : library.layers) {
        // Guards the index: an order at or past the layer count is left out.
        if (layer.order < layers_.size()) {
            layers_[layer.order] = &layer;
            names_[layer.order] = &name;
        }
    }
}

const std::string& LayerStack::name(std::size_t k) const {
    static const std::string kNone;
    return names_[k] != nullptr ? *names_[k] : kNone;
}

bool LayerStack::routing(std::size_t k) const {
    return layers_[k] != nullptr && layers_[k]->type == LayerValues::Type::routing;
}

bool LayerStack::cut(std::size_t k) const {
    return layers_[k] != nullptr && layers_[k]->type == LayerValues::Type::cut;
}
