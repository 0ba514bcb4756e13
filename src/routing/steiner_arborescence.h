#ifndef VELMORA_ROUTING_STEINER_ARBORESCENCE_H_
#define VELMORA_ROUTING_STEINER_ARBORESCENCE_H_

#include <cstdint>

#include "routing/rectilinear.h"

/// A rectilinear Steiner arborescence over `pins`, rooted at `source`: every
/// pin's path from the source is exactly its distance. The classic greedy
/// heuristic: in each quadrant around the source, the two subtrees whose
/// meeting point lies farthest from the source are merged there, until one
/// is left, which hangs from the source.
///
/// Done as a sweep from the farthest pins inwards, in n log n time: the
/// subtrees still apart in a quadrant never lie on one another's way to the
/// source, so that, ordered by x, their y falls, and the pair to merge next
/// is always two neighbours in that order. A pin reached in the sweep takes
/// the subtrees that lie beyond it (its own place included) as its children.
/// Pins on an axis belong to the first quadrant that holds them. Every branch
/// point joins three edges and none sits on a pin.
RoutingTree steinerArborescence(Points pins, std::uint32_t source);

#endif  // VELMORA_ROUTING_STEINER_ARBORESCENCE_H_
