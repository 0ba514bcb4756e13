#ifndef VELMORA_ROUTING_EXACT_FRACTION_H_
#define VELMORA_ROUTING_EXACT_FRACTION_H_

#include <cstdint>
#include <limits>

/// A parameter of a tree (ALPHA of Prim-Dijkstra, EPS of a shallow tree) as
/// the exact fraction numerator/denominator it was written as, so that every
/// comparison with it is exact.
struct ExactFraction {
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 1;
};

/// ALPHA of a Prim-Dijkstra tree, 0 <= ALPHA <= 1.
using Alpha = ExactFraction;

/// EPS of a shallow tree, >= 0.
using Epsilon = ExactFraction;

/// The longest path a pin at distance `d` from the source may have in a
/// shallow tree: floor(d (1 + EPS)), held below a bound that no sum of paths
/// reaches (paths are below 2^58: 2^24 pins, edges below 2^34).
inline std::int64_t shallowPathBound(std::int64_t d, Epsilon e) {
    const unsigned __int128 bound =
        (static_cast<unsigned __int128>(d) *
         (static_cast<unsigned __int128>(e.denominator) + e.numerator)) /
        e.denominator;
    constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max() / 4;
    return bound > static_cast<unsigned __int128>(kFar) ? kFar : static_cast<std::int64_t>(bound);
}

#endif  // VELMORA_ROUTING_EXACT_FRACTION_H_
