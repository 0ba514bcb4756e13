#ifndef VELMORA_DESIGN_ROUTED_WIRES_H_
#define VELMORA_DESIGN_ROUTED_WIRES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

/// The routed wire of a DEF's signal nets (ROUTED, FIXED, COVER and NEW paths
/// of NETS; SPECIALNETS are power), net by net in the order the import writes
/// them, by the place of each layer in the LEF's stack.
struct RoutedWires {
    std::size_t layerCount = 0;       ///< the LEF's layers, so a net's figures are this many
    std::vector<std::string> names;   ///< each net's name
    std::vector<std::uint32_t> pins;  ///< each net's pins
    std::vector<float> length;        ///< net by net, microns of wire on each layer
    std::vector<float> vias;          ///< net by net, vias through each cut layer
    /// Net by net, the vias' cuts through each cut layer counted in parallel: a
    /// via of n cuts counts 1/n, so that ohms per cut times it is the vias'
    /// resistance.
    std::vector<float> viaSeries;

    std::size_t nets() const { return names.size(); }
    const float* lengthOf(std::size_t net) const { return length.data() + net * layerCount; }
    const float* viasOf(std::size_t net) const { return vias.data() + net * layerCount; }
    const float* seriesOf(std::size_t net) const { return viaSeries.data() + net * layerCount; }
};

#endif  // VELMORA_DESIGN_ROUTED_WIRES_H_
