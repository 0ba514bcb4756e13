#ifndef VELMORA_DESIGN_ORIENTATION_H_
#define VELMORA_DESIGN_ORIENTATION_H_

#include <cstdint>
#include <optional>
#include <string_view>

/// The eight placements of LEF, DEF and Bookshelf: N, S, E, W and their flips.
enum class Orientation : std::uint8_t { N, S, E, W, FN, FS, FE, FW };

/// An orientation's name, in any letter case; nothing for anything else.
std::optional<Orientation> parseOrientation(std::string_view word);

/// Whether the orientation turns a box a quarter, so its width and height swap.
inline bool swapsAxes(Orientation o) {
    return o == Orientation::E || o == Orientation::W || o == Orientation::FE ||
           o == Orientation::FW;
}

struct DesignPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const DesignPoint&) const = default;
};

/// `p` turned about the origin: N (x, y), S (-x, -y), FN (-x, y), FS (x, -y),
/// W (-y, x), E (y, -x), FW (y, x), FE (-y, -x).
DesignPoint turnAboutOrigin(Orientation o, DesignPoint p);

/// `p`, a point of a box `width` by `height` with its lower-left corner at the
/// origin, turned so that the turned box again has its lower-left corner
/// there: N (x, y), S (W-x, H-y), FN (W-x, y), FS (x, H-y), W (H-y, x),
/// E (y, W-x), FW (y, x), FE (H-y, W-x).
DesignPoint turnInBox(Orientation o, DesignPoint p, std::int64_t width, std::int64_t height);

#endif  // VELMORA_DESIGN_ORIENTATION_H_
