#ifndef VELMORA_DRAW_COMPARISON_PICTURE_H_
#define VELMORA_DRAW_COMPARISON_PICTURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/output_buffer.h"

/// One estimate against its reference, for a scatter plot: both normal
/// floats above 0, so that the axes span a bounded number of decades.
struct ComparedPoint {
    float reference;
    float estimate;
    std::uint32_t pins;  ///< of the net, for its colour
};

/// One of the picture's plots: what it shows, in which unit, its points and
/// the figures its caption gives.
struct ComparisonPlot {
    std::string title;    ///< "net capacitance"
    std::string unit;     ///< "fF"
    std::string counted;  ///< "nets", "sinks"
    std::vector<ComparedPoint> points;
    std::string median;  ///< as the summary prints them
    std::string rmsLog;
};

/// Writes an SVG of the plots side by side: estimate against reference on
/// log axes (decades labelled), the line y = x in a band of +-10%, points
/// coloured by their net's pin count (2, 3-4, 5-9, 10 and more) under a
/// legend, each plot's median ratio and RMS of log ratio in its caption.
/// Points are small and half transparent, so that 10 and 100,000 both read;
/// sizes are in the picture's own units, so that every renderer draws them.
void writeComparisonPicture(OutputBuffer& out, const std::vector<ComparisonPlot>& plots,
                            const std::string& caption);

#endif  // VELMORA_DRAW_COMPARISON_PICTURE_H_
