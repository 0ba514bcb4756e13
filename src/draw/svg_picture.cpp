#include "draw/svg_picture.h"

#include "tree/node_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tree/tree_figures.h"

namespace {

// The node numbered `number`, or null.
const TreeNode* find(const std::vector<TreeNode>& nodes, const NodeIndex& sorted,
                     std::int32_t number) {
    const std::size_t found = sorted.find(number);
    return found == NodeIndex::kAbsent ? nullptr : &nodes[found];
}

// A stable hue from a net's name: FNV-1a, then mixed, as names like n1, n2
// differ only in their last bits.
unsigned hueOf(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    hash ^= hash >> 16;
    hash *= 0x7FEB352Du;
    hash ^= hash >> 15;
    hash *= 0x846CA68Bu;
    hash ^= hash >> 16;
    return hash % 360;
}

std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// The largest 1, 2 or 5 times a power of ten not above `limit` (at least 1).
std::int64_t roundLength(double limit) {
    std::int64_t best = 1;
    for (std::int64_t power = 1; power <= std::int64_t{1} << 40; power *= 10) {
        for (const std::int64_t step : {1, 2, 5}) {
            if (static_cast<double>(power * step) <= limit) best = power * step;
        }
    }
    return best;
}

}  // namespace

namespace {

// The length of a net's edges to parents in the net, the nodes sorted by number.
std::int64_t wirelengthOf(const std::vector<TreeNode>& nodes, const NodeIndex& sorted) {
    std::int64_t wirelength = 0;
    for (const TreeNode& node : nodes) {
        if (node.parent == 0) continue;
        if (const TreeNode* up = find(nodes, sorted, node.parent)) {
            wirelength += edgeLength(node, *up);
        }
    }
    return wirelength;
}

}  // namespace

SvgPicture::SvgPicture(const PictureFrame& frame, OutputBuffer& out) : frame_(frame), out_(out) {
    // The trees keep the file's exact coordinates (less the box's corner)
    // inside a group that scales them to at most 1000 pixels; the title, the
    // scale bar and its label are drawn in pixels outside it, so that text
    // and lines look the same at any span and any aspect ratio.
    constexpr double kDrawing = 1000;    // pixels for the longer side of the trees
    constexpr double kMargin = 20;       // pixels around the trees
    constexpr double kTitleBand = 30;    // pixels above the trees
    constexpr double kScaleBand = 40;    // pixels below them
    constexpr double kLeastWidth = 640;  // room for the title however narrow the trees
    const std::int64_t width = std::max<std::int64_t>(frame.maxX - frame.minX, 1);
    const std::int64_t height = std::max<std::int64_t>(frame.maxY - frame.minY, 1);
    const std::int64_t extent = std::max(width, height);
    const double scale = kDrawing / static_cast<double>(extent);
    const double drawnWidth = static_cast<double>(width) * scale;
    const double drawnHeight = static_cast<double>(height) * scale;
    const double pictureWidth = std::max(drawnWidth + 2 * kMargin, kLeastWidth);
    const double pictureHeight = kTitleBand + drawnHeight + 2 * kMargin + kScaleBand;

    // Markers in file units, so that they scale with the trees: about a
    // quarter of the room each node has, between 1 and 5 pixels.
    const double pixel = static_cast<double>(extent) / kDrawing;
    const double room = std::sqrt(static_cast<double>(width) * static_cast<double>(height) /
                                  static_cast<double>(std::max<std::uint64_t>(frame.nodes, 1)));
    marker_ = std::clamp(room / 8, pixel, 5 * pixel);

    // Browsers keep shape positions in 32-bit fixed point (Chromium's limit is
    // about 3.3e7): wide spans are written in units of 10^shift, which moves
    // the decimal point of each exact integer and rounds nothing.
    for (std::int64_t reach = extent; reach > 1000000; reach /= 10) ++shift_;
    double unitsPerWritten = 1;
    for (int i = 0; i < shift_; ++i) unitsPerWritten *= 10;
    marker_ /= unitsPerWritten;
    // Strokes a pixel wide at the picture's own scale: every renderer draws
    // them so (some ignore vector-effect, and drew them 1/scale pixels wide).
    stroke_ = pixel / unitsPerWritten;

    const std::string size = std::to_string(std::lround(pictureWidth)) + "\" height=\"" +
                             std::to_string(std::lround(pictureHeight));
    out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out_.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" viewBox=\"0 0 " +
                std::to_string(std::lround(pictureWidth)) + " " +
                std::to_string(std::lround(pictureHeight)) + "\">\n");
    out_.append("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    titleY_ = kTitleBand - 8;  // the title is written last, when the drawn nets are known

    // The scale bar, under the trees: a round length of at most a quarter of
    // the longer side, and at most what the picture's width holds.
    const double barRoom =
        std::min(static_cast<double>(extent) / 4, (pictureWidth - 2 * kMargin - 120) / scale);
    const std::int64_t bar = roundLength(barRoom);
    const double barPixels = static_cast<double>(bar) * scale;
    const double barY = kTitleBand + drawnHeight + 2 * kMargin + kScaleBand / 2;
    out_.append("<path d=\"M" + decimal(kMargin) + " " + decimal(barY - 6) + " V" + decimal(barY) +
                " H" + decimal(kMargin + barPixels) + " V" + decimal(barY - 6) +
                "\" fill=\"none\" stroke=\"black\" stroke-width=\"1.5\"/>\n");
    // The label under the bar's left end, where it always fits.
    std::string length = netUnitsText(bar);
    while (length.back() == '0') length.pop_back();
    if (length.back() == '.') length.pop_back();
    out_.append("<text x=\"" + decimal(kMargin) + "\" y=\"" + decimal(barY + 15) +
                "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"black\">" + length +
                (frame_.microns  ? " \u00b5m"
                 : length == "1" ? " unit"
                                 : " units") +
                "</text>\n");

    char transform[96];
    std::snprintf(transform, sizeof transform, "translate(%.6g %.6g) scale(%.9g)", kMargin,
                  kTitleBand + kMargin, scale * unitsPerWritten);
    out_.append(std::string("<g transform=\"") + transform + "\">\n");
    if (frame_.clipped) {
        out_.append("<clipPath id=\"window\"><rect x=\"0\" y=\"0\" width=\"" +
                    written(frame_.maxX - frame_.minX) + "\" height=\"" +
                    written(frame_.maxY - frame_.minY) +
                    "\"/></clipPath>\n<g clip-path=\"url(#window)\">\n");
    }
}

std::string SvgPicture::svgX(std::int64_t x) const {
    return written(x - frame_.minX);
}

std::string SvgPicture::svgY(std::int64_t y) const {
    return written(frame_.maxY - y);
}

// An offset in units of 10^shift_: its digits, the point put in (a node
// outside a window lies at a negative one).
std::string SvgPicture::written(std::int64_t offset) const {
    const bool negative = offset < 0;
    std::string digits = std::to_string(negative ? -offset : offset);
    if (shift_ != 0) {
        const auto shift = static_cast<std::size_t>(shift_);
        if (digits.size() <= shift) digits.insert(0, shift + 1 - digits.size(), '0');
        digits.insert(digits.size() - shift, 1, '.');
    }
    return negative ? "-" + digits : digits;
}

void SvgPicture::drawNet(std::string_view name, const std::vector<TreeNode>& nodes) {
    NodeIndex sorted;
    sorted.build(nodes);
    const std::int64_t wirelength = wirelengthOf(nodes, sorted);
    std::uint64_t pins = 0;
    for (const TreeNode& node : nodes) pins += node.type != TreeNode::Type::steiner;
    const unsigned hue = hueOf(name);
    const std::string colour = "hsl(" + std::to_string(hue) + ",75%,38%)";
    const std::string tint = "hsl(" + std::to_string(hue) + ",75%,88%)";  // inside sinks
    ++nets_;
    pins_ += pins;
    wirelength_ += wirelength;
    out_.append("<g fill=\"" + colour + "\" stroke=\"" + colour + "\" stroke-width=\"" +
                decimal(stroke_) + "\">\n<title>" + xmlText(name) + ": " + std::to_string(pins) +
                (pins == 1 ? " pin" : " pins") + ", wirelength " + netUnitsText(wirelength) +
                "</title>\n");
    for (const TreeNode& node : nodes) {
        const TreeNode* up = node.parent == 0 ? nullptr : find(nodes, sorted, node.parent);
        if (up == nullptr) continue;
        out_.append("<path fill=\"none\" d=\"M" + svgX(node.x) + " " + svgY(node.y) + " H" +
                    svgX(up->x) + " V" + svgY(up->y) + "\"/>\n");
    }
    const std::string size = decimal(marker_);
    const std::string side = decimal(2 * marker_);
    const std::string dot = decimal(marker_ / 2);
    for (const TreeNode& node : nodes) {
        const std::string x = svgX(node.x);
        const std::string y = svgY(node.y);
        switch (node.type) {
            case TreeNode::Type::source:
                out_.append("<rect x=\"" + x + "\" y=\"" + y + "\" width=\"" + side +
                            "\" height=\"" + side + "\" transform=\"translate(-" + size + ",-" +
                            size + ")\"/>\n");
                break;
            case TreeNode::Type::sink:
                out_.append("<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + size + "\" fill=\"" +
                            tint + "\"/>\n");
                break;
            case TreeNode::Type::steiner:
                out_.append("<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + dot + "\"/>\n");
                break;
        }
    }
    out_.append("</g>\n");
}

void SvgPicture::finish(std::uint64_t stride) {
    std::string title = xmlText(frame_.circuitName) + ": ";
    if (nets_ < frame_.totalNets) {
        title += std::to_string(nets_) + " of " + std::to_string(frame_.totalNets) + " nets";
        if (stride > 1) title += ", one in " + std::to_string(stride);
        title += ", ";
    } else {
        title += std::to_string(nets_) + (nets_ == 1 ? " net, " : " nets, ");
    }
    title += std::to_string(pins_) + (pins_ == 1 ? " pin" : " pins") + ", wirelength " +
             netUnitsText(wirelength_);
    if (nets_ < frame_.totalNets) title += " of the nets drawn";
    if (frame_.clipped) {
        title += "; window " + netUnitsText(frame_.minX) + "," + netUnitsText(frame_.minY) +
                 " to " + netUnitsText(frame_.maxX) + "," + netUnitsText(frame_.maxY);
    }
    if (frame_.clipped) out_.append("</g>\n");
    out_.append("</g>\n<text x=\"20\" y=\"" + decimal(titleY_) +
                "\" font-family=\"sans-serif\" font-size=\"14\" fill=\"black\">" + title +
                "</text>\n</svg>\n");
}
