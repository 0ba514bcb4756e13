#ifndef VELMORA_DESIGN_PIN_FACTS_H_
#define VELMORA_DESIGN_PIN_FACTS_H_

#include <cstdint>
#include <vector>

/// A pin's direction as its design declares it: a LEF PIN's DIRECTION for a
/// cell's pin, a DEF PIN's for a port (an INPUT port drives its net).
/// Unknown where the design does not say (Bookshelf, net files, no DIRECTION).
enum class PinDirection : std::uint8_t { unknown, input, output, inout };

/// The directions of an imported design's pins in the order the net file
/// lists them (each net's Source first), one byte a pin, for the SPEF's
/// *CONN: what the net file itself cannot hold.
using PinDirections = std::vector<PinDirection>;

/// The layer of each of an imported design's pins, in the same order: its
/// place in the LEF's layer stack, or -1 where unknown.
using PinLayers = std::vector<std::int16_t>;

/// The extent of a pin's shapes about its place, in microns, half in each
/// direction: a wire reaches the pin anywhere in that box (0, 0 where unknown).
struct PinReach {
    float halfWidth = 0;   ///< along x
    float halfHeight = 0;  ///< along y
};
using PinReaches = std::vector<PinReach>;

#endif  // VELMORA_DESIGN_PIN_FACTS_H_
