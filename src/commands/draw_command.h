#ifndef VELMORA_COMMANDS_DRAW_COMMAND_H_
#define VELMORA_COMMANDS_DRAW_COMMAND_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The most nets and nodes one picture draws: beyond, an SVG is too large to
/// be of use, and the memory it takes to draw stays bounded.
inline constexpr std::size_t kMaxDrawnNets = 20000;
inline constexpr std::size_t kMaxDrawnNodes = 200000;

enum class DrawStatus {
    drawn,   ///< the picture is on standard output
    failed,  ///< a diagnostic was written to standard error
};

/// `velmora --draw NAME`: reads ./DATA/<name>/<name>.tre, as the conversion
/// writes it with any topology, and writes an SVG picture of its trees to
/// standard output: all of them, or those named in `nets`, up to the limits
/// (the rest is counted on standard error). The file is read twice, first to
/// check every line and frame the picture, so a bad line or an unknown net
/// name writes nothing.
/// With `input`, draws that file instead ("-": standard input, which must
/// then be a regular file).
/// With `window` (tree units: x0, y0, x1, y1), draws the nets whose box
/// crosses that window, framed by it, at its scale, and nothing outside it.
DrawStatus drawCircuit(const std::string& circuitName, const std::vector<std::string>& nets,
                       const std::string& input = "",
                       const std::optional<std::array<std::int64_t, 4>>& window = std::nullopt);

#endif  // VELMORA_COMMANDS_DRAW_COMMAND_H_
