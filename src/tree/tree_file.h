#ifndef VELMORA_TREE_TREE_FILE_H_
#define VELMORA_TREE_TREE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/output_buffer.h"

/// The tree file's format, known here once: its literals, and the writer of
/// its lines that the topologies use (the star's converter keeps a faster
/// inline path with these same literals; the reader checks against them).
///
///   Circuit<TAB>NAME
///   #<TAB>pinID<TAB>type<TAB>x<TAB>y<TAB>parentID
///   (empty line)
///   TREE<TAB>NET
///   Pin<TAB>ID<TAB>source|sink|steiner<TAB>X<TAB>Y<TAB>PARENT
///   ENDTREE<SPACE><TAB>
///   (empty line)
namespace tree_file {

inline constexpr char kCircuit[] = "Circuit\t";
inline constexpr char kColumns[] = "#\tpinID\ttype\tx\ty\tparentID";
inline constexpr char kTree[] = "TREE\t";
inline constexpr char kPin[] = "Pin\t";
inline constexpr char kEndTree[] = "ENDTREE \t";
inline constexpr char kSource[] = "source";
inline constexpr char kSink[] = "sink";
inline constexpr char kSteiner[] = "steiner";

/// The most bytes a Pin line takes.
inline constexpr std::size_t kMaxPinLine = 96;

/// The three header lines.
void writeHeader(std::string_view circuitName, OutputBuffer& out);

/// A Pin line at `out`, which has kMaxPinLine + kDecimalRoom bytes of room;
/// returns its end. Inline: the trees are written a pin at a time.
inline char* writePinLine(char* out, std::int32_t number, std::string_view type, std::int32_t x,
                          std::int32_t y, std::int32_t parent) {
    const auto text = [&](std::string_view s) {
        std::memcpy(out, s.data(), s.size());
        out += s.size();
    };
    text(kPin);
    out = writeDecimal(out, number);
    *out++ = '\t';
    text(type);
    *out++ = '\t';
    out = writeDecimal(out, x);
    *out++ = '\t';
    out = writeDecimal(out, y);
    *out++ = '\t';
    out = writeDecimal(out, parent);
    *out++ = '\n';
    return out;
}

}  // namespace tree_file

#endif  // VELMORA_TREE_TREE_FILE_H_
