#include "draw/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The node numbered `number`, or null; `sorted` holds (number, index) pairs.
const TreeNode* find(const std::vector<TreeNode>& nodes,
                     const std::vector<std::pair<std::int32_t, std::size_t>>& sorted,
                     std::int32_t number) {
    const auto it =
        std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(number, std::size_t{0}));
    return it != sorted.end() && it->first == number ? &nodes[it->second] : nullptr;
}

std::vector<std::pair<std::int32_t, std::size_t>> byNumber(const std::vector<TreeNode>& nodes) {
    std::vector<std::pair<std::int32_t, std::size_t>> sorted;
    sorted.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) sorted.emplace_back(nodes[i].number, i);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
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
    std::snprintf(text, sizeof text, "%.3g", value);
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

// measureNet with the nodes already sorted by number.
NetLength measureSorted(const std::vector<TreeNode>& nodes,
                        const std::vector<std::pair<std::int32_t, std::size_t>>& sorted) {
    NetLength length;
    for (const TreeNode& node : nodes) {
        if (node.parent == 0) continue;
        const TreeNode* up = find(nodes, sorted, node.parent);
        if (up == nullptr) {
            ++length.parentsElsewhere;
            continue;
        }
        ++length.edges;
        length.wirelength +=
            std::llabs(std::int64_t{node.x} - up->x) + std::llabs(std::int64_t{node.y} - up->y);
    }
    return length;
}

}  // namespace

NetLength measureNet(const std::vector<TreeNode>& nodes) {
    return measureSorted(nodes, byNumber(nodes));
}

std::string xmlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\xEF\xBF\xBD";  // U+FFFD: XML has no place for control characters
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A whole, shortest-form UTF-8 sequence passes; any other byte is replaced.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool whole = length != 0 && c <= 0xF4 && i + length <= text.size();
            for (std::size_t k = 1; whole && k < length; ++k) {
                whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            }
            if (whole && length == 3) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                whole = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
            }
            if (whole && length == 4) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                whole = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
            }
            if (whole) {
                out.append(text.substr(i, length));
                i += length - 1;
            } else {
                out += "\xEF\xBF\xBD";
            }
        }
    }
    return out;
}

SvgPicture::SvgPicture(const PictureFrame& frame, OutputBuffer& out) : frame_(frame), out_(out) {
    const std::int64_t width = std::max<std::int64_t>(frame.maxX - frame.minX, 1);
    const std::int64_t height = std::max<std::int64_t>(frame.maxY - frame.minY, 1);
    const std::int64_t extent = std::max(width, height);
    const std::int64_t unit = std::max<std::int64_t>(extent / 100, 1);
    margin_ = 6 * unit;
    titleBand_ = 6 * unit;
    // Markers shrink as pins crowd: about a quarter of the room each pin has.
    const double room = std::sqrt(static_cast<double>(width) * static_cast<double>(height) /
                                  static_cast<double>(std::max<std::uint64_t>(frame.nodes, 1)));
    marker_ = std::clamp(room / 8, static_cast<double>(unit) / 5, static_cast<double>(unit));
    const std::int64_t boxWidth = width + 2 * margin_;
    const std::int64_t boxHeight = height + 2 * margin_ + 2 * titleBand_;
    const double scale = 1000.0 / static_cast<double>(std::max(boxWidth, boxHeight));
    const auto pixels = [&](std::int64_t units) {
        return std::to_string(
            std::max<std::int64_t>(1, std::llround(static_cast<double>(units) * scale)));
    };
    const std::string font = std::to_string(std::max<std::int64_t>(3 * unit, 1));
    out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out_.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + pixels(boxWidth) +
                "\" height=\"" + pixels(boxHeight) + "\" viewBox=\"0 0 " +
                std::to_string(boxWidth) + " " + std::to_string(boxHeight) + "\">\n");
    out_.append("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    out_.append("<text x=\"" + std::to_string(margin_) + "\" y=\"" +
                std::to_string(margin_ + 3 * unit) + "\" font-family=\"sans-serif\" font-size=\"" +
                font + "\" fill=\"black\">" + xmlText(frame.circuitName) + ": " +
                std::to_string(frame.nets) + (frame.nets == 1 ? " net, " : " nets, ") +
                std::to_string(frame.pins) + (frame.pins == 1 ? " pin" : " pins") +
                ", wirelength " + std::to_string(frame.wirelength) + "</text>\n");
    // The scale bar, under the drawing.
    const std::int64_t bar = roundLength(static_cast<double>(width) / 4);
    const std::int64_t barY = margin_ + titleBand_ + height + margin_ + titleBand_ / 2;
    const std::string stroke = decimal(static_cast<double>(unit) / 3);
    out_.append("<g stroke=\"black\" stroke-width=\"" + stroke + "\">\n<path d=\"M" +
                std::to_string(margin_) + " " + std::to_string(barY - unit) + " V" +
                std::to_string(barY) + " H" + std::to_string(margin_ + bar) + " V" +
                std::to_string(barY - unit) + "\" fill=\"none\"/>\n</g>\n");
    out_.append("<text x=\"" + std::to_string(margin_ + bar + unit) + "\" y=\"" +
                std::to_string(barY) + "\" font-family=\"sans-serif\" font-size=\"" + font +
                "\" fill=\"black\">" + std::to_string(bar) + " units</text>\n");
}

std::string SvgPicture::svgX(std::int64_t x) const {
    return std::to_string(x - frame_.minX + margin_);
}

std::string SvgPicture::svgY(std::int64_t y) const {
    return std::to_string(frame_.maxY - y + margin_ + titleBand_);
}

void SvgPicture::drawNet(std::string_view name, const std::vector<TreeNode>& nodes) {
    const auto sorted = byNumber(nodes);
    const NetLength length = measureSorted(nodes, sorted);
    std::uint64_t pins = 0;
    for (const TreeNode& node : nodes) pins += node.type != TreeNode::Type::steiner;
    const unsigned hue = hueOf(name);
    const std::string colour = "hsl(" + std::to_string(hue) + ",75%,38%)";
    const std::string tint = "hsl(" + std::to_string(hue) + ",75%,88%)";  // inside sinks
    out_.append("<g fill=\"" + colour + "\" stroke=\"" + colour + "\" stroke-width=\"" +
                decimal(marker_ / 3) + "\">\n<title>" + xmlText(name) + ": " +
                std::to_string(pins) + (pins == 1 ? " pin" : " pins") + ", wirelength " +
                std::to_string(length.wirelength) + "</title>\n");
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

void SvgPicture::finish() {
    out_.append("</svg>\n");
}
