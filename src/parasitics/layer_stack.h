#ifndef VELMORA_PARASITICS_LAYER_STACK_H_
#define VELMORA_PARASITICS_LAYER_STACK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "design/cell_library.h"

/// The LEF's layers by their place in the stack (LayerValues::order), built
/// once from the library, which must outlive it.
class LayerStack {
  public:
    explicit LayerStack(const CellLibrary& library);

    std::size_t size() const { return layers_.size(); }
    /// The layer at place `k`, or null where the LEF has none.
    const LayerValues* layer(std::size_t k) const { return layers_[k]; }
    /// Its name ("" where there is none).
    const std::string& name(std::size_t k) const;
    bool routing(std::size_t k) const;
    bool cut(std::size_t k) const;

  private:
    std::vector<const LayerValues*> layers_;
    std::vector<const std::string*> names_;
};

#endif  // VELMORA_PARASITICS_LAYER_STACK_H_
