#ifndef VELMORA_DRAW_SVG_PICTURE_H_
#define VELMORA_DRAW_SVG_PICTURE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/output_buffer.h"
#include "support/xml_text.h"
#include "tree/tree_file_reader.h"

/// What the whole picture shows, known before its first net is drawn.
struct PictureFrame {
    std::string circuitName;
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;  ///< the box of the nets that may be drawn
    std::uint64_t totalNets = 0;                          ///< in the file, or chosen
    std::uint64_t nodes = 0;                              ///< about those to be drawn
    bool clipped = false;  ///< a window: nothing outside the box is drawn
    bool microns = false;  ///< net-file units are microns (an imported DEF's)
};

/// Writes an SVG picture: y pointing up, a margin, a title line, a scale bar
/// in net-file units, strokes one pixel wide at the picture's scale. Every position of a tree is
/// the file's integer coordinate less the box's corner, so no number is rounded (over spans of more
/// than 10^6 units, with the decimal point moved); a group scales them. Text and the scale bar are
/// in pixels, readable at any span.
class SvgPicture {
  public:
    SvgPicture(const PictureFrame& frame, OutputBuffer& out);

    /// One net in its own colour (a hue from its name), with a tooltip giving
    /// its name, pins and wirelength: each edge as an L, horizontal then
    /// vertical; the source a filled square, sinks circles, branch points dots.
    void drawNet(std::string_view name, const std::vector<TreeNode>& nodes);

    /// Closes the picture with its title: the nets, pins and wirelength
    /// drawn, in net-file units, and one in how many nets was drawn.
    void finish(std::uint64_t stride);

  private:
    std::string svgX(std::int64_t x) const;
    std::string svgY(std::int64_t y) const;
    std::string written(std::int64_t offset) const;

    const PictureFrame& frame_;
    OutputBuffer& out_;
    double marker_ = 1;
    double stroke_ = 1;  // a pixel, in the units the trees are written in
    int shift_ = 0;      // positions are written in units of 10^shift_
    double titleY_ = 0;
    std::uint64_t nets_ = 0;
    std::uint64_t pins_ = 0;
    std::int64_t wirelength_ = 0;
};

#endif  // VELMORA_DRAW_SVG_PICTURE_H_
