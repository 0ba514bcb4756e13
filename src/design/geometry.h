#ifndef VELMORA_DESIGN_GEOMETRY_H_
#define VELMORA_DESIGN_GEOMETRY_H_

#include <cstdint>
#include <optional>
#include <string_view>

/// Design coordinates are held exactly, as whole multiples of 10^-6 of the
/// file's unit (a micron in LEF, a database unit in DEF, Bookshelf's own unit).
inline constexpr std::int64_t kMicro = 1000000;

/// A plain decimal ("12", "-0.065", "+3.") as a whole number of 10^-6 units.
/// Nothing for anything else: other characters, an exponent, more than six
/// decimal places, or a magnitude of 10^12 or more.
std::optional<std::int64_t> parseMicro(std::string_view word);

/// A whole number ("-120", "+5") of at most 12 digits; nothing for anything else.
std::optional<std::int64_t> parseWhole(std::string_view word);
/// A number of database units per micron: a whole number above 0, also
/// written with a decimal point ("1000.0", as some technology LEFs do).
std::optional<std::int64_t> parseDatabaseUnits(std::string_view word);

/// The eight placements of LEF, DEF and Bookshelf: N, S, E, W and their flips.
enum class Orientation : std::uint8_t { N, S, E, W, FN, FS, FE, FW };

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

/// The tree-file coordinate of the exact position `numerator / denominator`
/// (denominator > 0): times 10000, truncated toward zero. Nothing when that
/// is outside the 32-bit signed range.
std::optional<std::int32_t> treeCoordinate(__int128 numerator, __int128 denominator);

/// Room that writeNetCoordinate needs.
inline constexpr std::size_t kNetCoordinateRoom = 24;

/// Writes a net-file coordinate that the conversion's reading (atof, times
/// 10000.0, truncated toward zero) turns into exactly `tree`, and that lies
/// within one tree unit of any position that truncates to `tree`: the plain
/// decimal tree / 10000 ("584.5935"), or, where that reads one unit short,
/// the same decimal with a 5 after it ("584.59355"). Returns the end.
char* writeNetCoordinate(char* out, std::int32_t tree);

#endif  // VELMORA_DESIGN_GEOMETRY_H_
