#ifndef VELMORA_DESIGN_NET_COORDINATE_WRITER_H_
#define VELMORA_DESIGN_NET_COORDINATE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <optional>

/// The tree-file coordinate of the exact position `numerator / denominator`
/// (denominator > 0): times the tree scale (10000), truncated toward zero.
/// Nothing when that is outside the 32-bit signed range.
std::optional<std::int32_t> treeCoordinate(__int128 numerator, __int128 denominator);

/// Room that writeNetCoordinate needs.
inline constexpr std::size_t kNetCoordinateRoom = 24;

/// Writes a net-file coordinate that the conversion's reading (atof, times
/// 10000.0, truncated toward zero) turns into exactly `tree`, and that lies
/// within one tree unit of any position that truncates to `tree`: the plain
/// decimal tree / 10000 ("584.5935"), or, where that reads one unit short,
/// the same decimal with a 5 after it ("584.59355"). Returns the end.
char* writeNetCoordinate(char* out, std::int32_t tree);

#endif  // VELMORA_DESIGN_NET_COORDINATE_WRITER_H_
