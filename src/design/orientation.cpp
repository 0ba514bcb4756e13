/*
 * Reads orientation names and turns points by the eight orientations. One switch holds the turns
 * about the origin; the boxed form uses it twice, for the point and for the box's far corner.
 */
#include "design/orientation.h"

#include <algorithm>
#include <iterator>

#include "support/file_io.h"

std::optional<Orientation> parseOrientation(std::string_view word) {
    // Must keep the order of the Orientation enumerators, since the index is cast to one: "FN", at
    // 4, becomes Orientation::FN.
    static constexpr std::string_view kNames[] = {"N", "S", "E", "W", "FN", "FS", "FE", "FW"};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (equalIgnoringCase(word, kNames[i])) return static_cast<Orientation>(i);
    }
    return std::nullopt;
}

DesignPoint turnAboutOrigin(Orientation o, DesignPoint p) {
    switch (o) {
        case Orientation::N:
            return {p.x, p.y};
        case Orientation::S:
            return {-p.x, -p.y};
        case Orientation::FN:
            return {-p.x, p.y};
        case Orientation::FS:
            return {p.x, -p.y};
        case Orientation::W:
            return {-p.y, p.x};
        case Orientation::E:
            return {p.y, -p.x};
        case Orientation::FW:
            return {p.y, p.x};
        case Orientation::FE:
            return {-p.y, -p.x};
    }
    return p;
}

DesignPoint turnInBox(Orientation o, DesignPoint p, std::int64_t width, std::int64_t height) {
    // Turned about the origin, then moved back by the turned box's lower-left
    // corner: one table of turns for both.
    const DesignPoint turned = turnAboutOrigin(o, p);
    // For W, a 10 by 4 box has this corner at (-4, 10); the point (3, 1) turns to (-1, 3) and
    // moves to (3, 3).
    const DesignPoint corner = turnAboutOrigin(o, {width, height});
    return {turned.x - std::min<std::int64_t>(0, corner.x),
            turned.y - std::min<std::int64_t>(0, corner.y)};
}
