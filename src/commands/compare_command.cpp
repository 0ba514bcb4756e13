/*
 * Compares two SPEF files by letting compareSpefFiles fill a NetComparison and call back with each
 * pair it reports. The callbacks append table rows and gather plot points while the files are
 * read; the summary and the picture are written only after the whole comparison has succeeded. All
 * output goes through one buffer on standard output, and the run counts as compared only once that
 * buffer has been flushed without error.
 */
#include "commands/compare_command.h"

#include "support/number_text.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "draw/comparison_picture.h"
#include "parasitics/ratio_statistics.h"
#include "spef/spef_comparison.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "support/same_file.h"
#include "support/standard_output.h"
#include "support/tsv_field.h"

namespace {

// Ten significant digits, or "-" for an absent value. %g drops trailing zeros and changes to an
// exponent for large values: 12.50 gives "12.5" and 1e12 gives "1e+12".
std::string numberText(std::optional<double> value) {
    if (!value) return "-";
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", *value);
    return text;
}

// Three digits, for the picture's captions.
std::string shortText(std::optional<double> value) {
    if (!value) return "-";
    char text[40];
    std::snprintf(text, sizeof text, "%.3g", *value);
    return text;
}

// The largest delay, or nothing for a net without sinks, which numberText then shows as "-"
// instead of a misleading 0. value_or(delay) makes the first sink compare with itself, so no start
// value can win by accident: delays of 3 and 7 give 7.
std::optional<double> worstOf(const std::vector<std::pair<std::string, double>>& sinks) {
    std::optional<double> worst;
    for (const auto& [name, delay] : sinks) worst = std::max(worst.value_or(delay), delay);
    return worst;
}

// One run of the comparison, meant for a single call of run(): the figures, the buffered text and
// the plot points all pile up in the object and are not reset.
class Comparison {
  public:
    explicit Comparison(const CompareRequest& request)
        : request_(request), comparison_(request.nets), out_(STDOUT_FILENO) {}

    bool run() {
        // The files are read one after the other, so a pipe named twice would have nothing left
        // for the second reading. A regular file can be opened again, and comparing it with itself
        // is allowed.
        if (sameFile(request_.estimate, request_.reference) && !regularFile(request_.estimate)) {
            return failed({request_.reference, 0,
                           "is the ESTIMATE too, and not a regular file: it cannot be read twice"});
        }
        // The header has to go out before the comparison starts, because the rows are appended
        // from inside its callbacks.
        if (request_.perNet) {
            out_.append(
                "net\tpins\tc_estimate\tc_reference\tr_estimate\tr_reference\telmore_estimate\t"
                "elmore_reference\n");
        } else if (request_.perSink) {
            out_.append("net\tpin\telmore_estimate\telmore_reference\n");
        }
        ComparedFiles files;
        files.estimate = request_.estimate;
        files.reference = request_.reference;
        files.sinkLoad = request_.sinkLoad;
        files.nets = request_.nets;
        files.notes = notesOnStandardError();
        // The lambdas hold this, which is fine as the observer is a local that ends with run().
        const PairObserver observer{
            [this](const MeasuredNet& reference, const EstimatedNet& estimate) {
                pairedNet(reference, estimate);
            },
            [this](const MeasuredNet& reference, const PairedSink& sink) {
                pairedSink(reference, sink);
            }};
        if (auto failure = compareSpefFiles(files, comparison_, observer)) {
            // What the tables hold so far is no answer.
            return failed(*failure);
        }
        if (request_.draw) {
            picture();
        } else if (!request_.perNet && !request_.perSink) {
            summary();
        }
        // Text may stay in the buffer until here, so a full disk or a closed pipe can show itself
        // as late as this. Success must not be returned before it.
        if (!out_.flush()) {
            noteStandardOutputFailure(out_.error());
            return false;
        }
        return true;
    }

  private:
    static bool failed(const Failure& failure) {
        reportFailure(failure);
        return false;
    }

    // The reference is the first argument, but the columns put the estimate before the reference,
    // as the header line does; a change to one needs the same change to the other. The points are
    // gathered before the perNet test because a picture needs them when no table is asked for.
    void pairedNet(const MeasuredNet& net, const EstimatedNet& estimated) {
        const auto pins = static_cast<std::uint32_t>(net.pins);
        point(plots_[0], net.capacitance, estimated.capacitance, pins);
        point(plots_[1], net.resistance, estimated.resistance, pins);
        if (!request_.perNet) return;
        out_.append(fieldText(net.name));
        field(std::to_string(net.pins));
        field(numberText(estimated.capacitance));
        field(numberText(net.capacitance));
        field(numberText(estimated.resistance));
        field(numberText(net.resistance));
        field(numberText(worstOf(estimated.sinks)));
        field(numberText(worstOf(net.sinks)));
        out_.append("\n");
    }

    // The point carries the pin count of the sink's net. As in pairedNet, it is gathered whether
    // or not a row is written.
    void pairedSink(const MeasuredNet& net, const PairedSink& sink) {
        point(plots_[2], sink.reference, sink.estimate, static_cast<std::uint32_t>(net.pins));
        if (!request_.perSink) return;
        out_.append(fieldText(net.name));
        field(fieldText(sink.pin));
        field(numberText(sink.estimate));
        field(numberText(sink.reference));
        out_.append("\n");
    }

    // A point of a plot, where both sides have a ratio that a picture can
    // place: a value too small or too large for its log axes (zero, or
    // beyond a float's normal range) is left out of the picture.
    void point(ComparisonPlot& plot, double reference, double estimate, std::uint32_t pins) {
        // The lower bound is the smallest normal float, about 1.18e-38, so zero and negative
        // values fail, and so does NaN, for which both comparisons are false. The test is made on
        // the double, before the cast, since converting a value beyond a float's range is
        // undefined.
        const auto drawable = [](double value) {
            return value >= std::numeric_limits<float>::min() &&
                   value <= std::numeric_limits<float>::max();
        };
        if (request_.draw && drawable(reference) && drawable(estimate)) {
            plot.points.push_back(
                {static_cast<float>(reference), static_cast<float>(estimate), pins});
        }
    }

    void picture() {
        const ComparisonFigures& figures = comparison_.figures();
        // Same order as plots_: the loop below pairs the two by index, so a plot that is moved or
        // added needs its statistics at the same place.
        const RatioStatistics* statistics[] = {&figures.capacitance, &figures.resistance,
                                               &figures.elmore};
        for (std::size_t k = 0; k < plots_.size(); ++k) {
            plots_[k].median = shortText(statistics[k]->percentile(0.5));
            plots_[k].rmsLog = shortText(statistics[k]->rmsLog());
        }
        // The file name after the last slash: "runs/a.spef" gives "a.spef", and a path without a
        // slash stays whole.
        const auto base = [](const std::string& path) {
            return path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        };
        writeComparisonPicture(out_, plots_,
                               base(request_.estimate) + " (estimate) against " +
                                   base(request_.reference) + " (reference), " +
                                   std::to_string(comparison_.commonNets()) + " common nets");
    }

    void field(const std::string& text) {
        out_.append("\t");
        out_.append(text);
    }

    void line(const std::string& key, const std::string& value) {
        out_.append(keyValueLine(key, value));
    }

    // Writes the count and, when it is not zero, a second line with the names that were kept. With
    // a count of 5 and the names a, b and c kept, that line reads "a, b, c, ..."; the dots appear
    // only when the count exceeds the names listed.
    void names(const std::string& key, const Unmatched& unmatched) {
        line(key, std::to_string(unmatched.count));
        if (unmatched.count == 0) return;
        std::string list;
        for (const std::string& name : unmatched.first) list += (list.empty() ? "" : ", ") + name;
        if (unmatched.count > unmatched.first.size()) list += ", ...";
        line(key + "_first", fieldText(list));
    }

    // Each key is the prefix with a suffix, so "c" gives c_ratios, c_median and so on. Percentiles
    // are asked for as fractions: 0.1 is the value for _p10.
    void figures(const std::string& prefix, const RatioStatistics& statistics, bool withSum) {
        line(prefix + "_ratios", std::to_string(statistics.count()));
        line(prefix + "_without_ratio", std::to_string(statistics.withoutRatio()));
        line(prefix + "_median", numberText(statistics.percentile(0.5)));
        line(prefix + "_p10", numberText(statistics.percentile(0.1)));
        line(prefix + "_p90", numberText(statistics.percentile(0.9)));
        line(prefix + "_rms_log", numberText(statistics.rmsLog()));
        line(prefix + "_pearson_log", numberText(statistics.pearsonLog()));
        if (withSum) line(prefix + "_sum_ratio", numberText(statistics.sumRatio()));
    }

    // Only the capacitance gets the _sum_ratio line.
    void summary() {
        line("nets_estimate", std::to_string(comparison_.estimateNets()));
        line("nets_reference", std::to_string(comparison_.referenceNets()));
        line("nets_common", std::to_string(comparison_.commonNets()));
        names("nets_only_in_estimate", comparison_.onlyInEstimate());
        names("nets_only_in_reference", comparison_.onlyInReference());
        names("sinks_unreached_estimate", comparison_.unreachedEstimate());
        names("sinks_unreached_reference", comparison_.unreachedReference());
        figures("c", comparison_.figures().capacitance, true);
        figures("r", comparison_.figures().resistance, false);
        figures("elmore", comparison_.figures().elmore, false);
    }

    // Held by reference, so the request must outlive this object; compareSpef's caller keeps it
    // alive for the whole call.
    const CompareRequest& request_;
    NetComparison comparison_;
    OutputBuffer out_;
    // Used by position: pairedNet fills the points of 0 and 1, pairedSink those of 2, and
    // picture() sets the median and rmsLog captions just before drawing. Without draw the points
    // stay empty.
    std::vector<ComparisonPlot> plots_ = {{"net capacitance", "fF", "nets", {}, "", ""},
                                          {"net resistance", "ohm", "nets", {}, "", ""},
                                          {"sink Elmore delay", "ps", "sinks", {}, "", ""}};
};

}  // namespace

CompareStatus compareSpef(const CompareRequest& request) {
    Comparison comparison(request);
    return comparison.run() ? CompareStatus::compared : CompareStatus::failed;
}
