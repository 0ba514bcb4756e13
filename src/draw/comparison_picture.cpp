/*
 * Writes scatter plots as SVG text, appended in paint order, so that what comes later lies on top.
 * writeComparisonPicture sizes the canvas and gives each plot its left edge; plot() then draws
 * frame, grid, band, points and labels from there, on a range of decades that decadesOf picks for
 * both axes. Positions come from log10, so each reference and estimate must be above 0. The
 * caller's texts go through xmlText before they enter the markup.
 */
#include "draw/comparison_picture.h"

#include "support/xml_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPlot = 420;    // a plot's square, in picture units
constexpr double kMargin = 70;   // left of and below each plot, for its axes
constexpr double kGap = 40;      // between plots
constexpr double kTop = 70;      // above the plots: title and legend
constexpr double kBottom = 110;  // below them: axis labels and caption

struct PinClass {
    const char* label;
    const char* colour;
};
constexpr PinClass kClasses[] = {{"2 pins", "#1f77b4"},
                                 {"3-4 pins", "#2ca02c"},
                                 {"5-9 pins", "#ff7f0e"},
                                 {"10+ pins", "#d62728"}};

// The result indexes kClasses, so these limits and the labels there must change together: 4 pins
// give 1, 5 give 2.
std::size_t classOf(std::uint32_t pins) {
    return pins <= 2 ? 0 : pins <= 4 ? 1 : pins <= 9 ? 2 : 3;
}

// `format` must take exactly one double. Text beyond 47 characters is cut by snprintf.
std::string number(double value, const char* format = "%.2f") {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The decades a plot spans: every point's two values, whole decades around.
std::pair<int, int> decadesOf(const std::vector<ComparedPoint>& points) {
    // Starting from the infinities lets the first value replace both ends.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const ComparedPoint& p : points) {
        // References and estimates share one range, which puts the line y = x on the plot's
        // diagonal.
        for (const double v : {double(p.reference), double(p.estimate)}) {
            lo = std::min(lo, std::log10(v));
            hi = std::max(hi, std::log10(v));
        }
    }
    // Without points both ends are still infinite, and converting those to int below would be
    // undefined.
    if (points.empty()) return {0, 1};
    // Values from 0.3 to 45 have logarithms of about -0.52 to 1.65, so the decades are -1 to 2 and
    // the axes run from 0.1 to 100.
    int first = static_cast<int>(std::floor(lo));
    int last = static_cast<int>(std::ceil(hi));
    // When all values equal the same power of ten, floor and ceil agree; one more decade keeps
    // plot() from dividing by a span of 0.
    if (last <= first) last = first + 1;
    return {first, last};
}

void plot(OutputBuffer& out, const ComparisonPlot& plot, double left, std::size_t index) {
    // Plain variables: lambdas below take them (clang 14 cannot take bindings).
    const std::pair<int, int> decades = decadesOf(plot.points);
    const int first = decades.first;
    const int last = decades.second;
    const double span = last - first;
    const double top = kTop;
    // With decades 0 to 2, the value 10 lies halfway, 210 units right of `left`.
    const auto xOf = [&](double v) { return left + (std::log10(v) - first) / span * kPlot; };
    // SVG's y grows downwards, so the position is taken off the bottom edge: the lowest decade
    // lies at 490, the highest at 70.
    const auto yOf = [&](double v) { return top + kPlot - (std::log10(v) - first) / span * kPlot; };
    // Ids are shared by the whole SVG document, so the plot's index keeps each clip path apart
    // from the others.
    const std::string clip = "plot" + std::to_string(index);
    out.append("<clipPath id=\"" + clip + "\"><rect x=\"" + number(left) + "\" y=\"" + number(top) +
               "\" width=\"" + number(kPlot) + "\" height=\"" + number(kPlot) +
               "\"/></clipPath>\n");
    out.append("<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
               number(kPlot) + "\" height=\"" + number(kPlot) +
               "\" fill=\"#ffffff\" stroke=\"#444444\" stroke-width=\"1\"/>\n");
    // Decades: grid lines and labels on both axes.
    for (int d = first; d <= last; ++d) {
        const double at = std::pow(10.0, d);
        const double x = xOf(at);
        const double y = yOf(at);
        const std::string label = number(at, "%g");
        out.append("<line x1=\"" + number(x) + "\" y1=\"" + number(top) + "\" x2=\"" + number(x) +
                   "\" y2=\"" + number(top + kPlot) +
                   "\" stroke=\"#dddddd\" stroke-width=\"0.8\"/>\n");
        out.append("<line x1=\"" + number(left) + "\" y1=\"" + number(y) + "\" x2=\"" +
                   number(left + kPlot) + "\" y2=\"" + number(y) +
                   "\" stroke=\"#dddddd\" stroke-width=\"0.8\"/>\n");
        out.append("<text x=\"" + number(x) + "\" y=\"" + number(top + kPlot + 16) +
                   "\" text-anchor=\"middle\" font-size=\"11\">" + label + "</text>\n");
        out.append("<text x=\"" + number(left - 6) + "\" y=\"" + number(y + 4) +
                   "\" text-anchor=\"end\" font-size=\"11\">" + label + "</text>\n");
    }
    // y = x within a band of +-10%.
    const double lo = std::pow(10.0, first);
    const double hi = std::pow(10.0, last);
    // The clip cuts the band where it leaves the square: at the last decade its upper edge, 1.1
    // times the value, lies above the frame.
    out.append("<g clip-path=\"url(#" + clip + ")\">\n");
    // A fixed ratio is a fixed distance on a log axis, so the band has straight edges parallel to
    // y = x and four corners describe it exactly.
    out.append("<polygon points=\"" + number(xOf(lo)) + "," + number(yOf(lo * 1.1)) + " " +
               number(xOf(hi)) + "," + number(yOf(hi * 1.1)) + " " + number(xOf(hi)) + "," +
               number(yOf(hi * 0.9)) + " " + number(xOf(lo)) + "," + number(yOf(lo * 0.9)) +
               "\" fill=\"#888888\" fill-opacity=\"0.25\"/>\n");
    out.append("<line x1=\"" + number(xOf(lo)) + "\" y1=\"" + number(yOf(lo)) + "\" x2=\"" +
               number(xOf(hi)) + "\" y2=\"" + number(yOf(hi)) +
               "\" stroke=\"#444444\" stroke-width=\"1\"/>\n");
    // Many points draw small: 2.5 units across for up to a thousand, 1.2 beyond.
    const std::string radius = plot.points.size() > 1000 ? "0.6" : "1.25";
    // One group per class writes the colour once instead of on each circle. The price is a walk
    // over the points for each class; the nets with most pins are painted last, on top.
    for (std::size_t k = 0; k < std::size(kClasses); ++k) {
        out.append(std::string("<g fill=\"") + kClasses[k].colour + "\" fill-opacity=\"0.6\">\n");
        for (const ComparedPoint& p : plot.points) {
            if (classOf(p.pins) != k) continue;
            out.append("<circle cx=\"" + number(xOf(p.reference)) + "\" cy=\"" +
                       number(yOf(p.estimate)) + "\" r=\"" + radius + "\"/>\n");
        }
        out.append("</g>\n");
    }
    out.append("</g>\n");
    const std::string unit = xmlText(plot.unit);
    out.append("<text x=\"" + number(left + kPlot / 2) + "\" y=\"" + number(top - 10) +
               "\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">" +
               xmlText(plot.title) + "</text>\n");
    out.append("<text x=\"" + number(left + kPlot / 2) + "\" y=\"" + number(top + kPlot + 36) +
               "\" text-anchor=\"middle\" font-size=\"12\">reference (" + unit + ")</text>\n");
    // The rotation is about the text's own anchor, so the label turns in place; both pairs of
    // coordinates must stay equal.
    out.append("<text x=\"" + number(left - 48) + "\" y=\"" + number(top + kPlot / 2) +
               "\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 " +
               number(left - 48) + " " + number(top + kPlot / 2) + ")\">estimate (" + unit +
               ")</text>\n");
    out.append("<text x=\"" + number(left + kPlot / 2) + "\" y=\"" + number(top + kPlot + 56) +
               "\" text-anchor=\"middle\" font-size=\"12\">median ratio " + xmlText(plot.median) +
               ", RMS of log ratio " + xmlText(plot.rmsLog) + ", " +
               std::to_string(plot.points.size()) + " " + xmlText(plot.counted) + "</text>\n");
}

}  // namespace

void writeComparisonPicture(OutputBuffer& out, const std::vector<ComparisonPlot>& plots,
                            const std::string& caption) {
    // Two plots take 2 * 490 + 40 + 30 = 1050 units, the last 30 being the right margin.
    const double width = plots.size() * (kMargin + kPlot) + (plots.size() - 1) * kGap + 30;
    const double height = kTop + kPlot + kBottom;
    out.append(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"" +
        number(width, "%.0f") + "\" height=\"" + number(height, "%.0f") + "\" viewBox=\"0 0 " +
        number(width, "%.0f") + " " + number(height, "%.0f") +
        "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" "
        "fill=\"#ffffff\"/>\n");
    for (std::size_t i = 0; i < plots.size(); ++i) {
        // The first plot starts at 70 and the second at 600: the first one's end at 490, a gap of
        // 40 and the margin of 70.
        plot(out, plots[i], kMargin + double(i) * (kMargin + kPlot + kGap), i);
    }
    // The legend, top right, and the caption under everything.
    double x = width - 30 - 4 * 95;
    for (const PinClass& c : kClasses) {
        out.append("<circle cx=\"" + number(x) + "\" cy=\"22\" r=\"5\" fill=\"" + c.colour +
                   "\"/>\n<text x=\"" + number(x + 9) + "\" y=\"26\" font-size=\"12\">" + c.label +
                   "</text>\n");
        // The start of the legend reserves four steps of 95 units; another class or a wider step
        // needs that sum changed too.
        x += 95;
    }
    out.append("<text x=\"" + number(kMargin) + "\" y=\"26\" font-size=\"12\">" + xmlText(caption) +
               "</text>\n");
    out.append("<text x=\"" + number(kMargin) + "\" y=\"" + number(height - 14) +
               "\" font-size=\"12\">grey band: within 10% of the reference; line: estimate = "
               "reference</text>\n</svg>\n");
}
