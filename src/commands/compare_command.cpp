#include "commands/compare_command.h"

#include "support/number_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "draw/comparison_picture.h"
#include "parasitics/ratio_statistics.h"
#include "spef/spef_reader.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/net_filter.h"
#include "support/output_buffer.h"
#include "support/same_file.h"
#include "support/standard_output.h"
#include "support/tsv_field.h"

namespace {

// Nets named in the summary when they are in one file only.
constexpr std::size_t kNamed = 5;

// What the comparison keeps of an estimated net.
struct EstimatedNet {
    std::size_t order = 0;  // in the estimate's file
    double capacitance = 0;
    double resistance = 0;
    std::vector<std::pair<std::string, double>> sinks;  // by name
    bool seen = false;                                  // in the reference too
};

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

std::optional<double> worstOf(const std::vector<std::pair<std::string, double>>& sinks) {
    std::optional<double> worst;
    for (const auto& [name, delay] : sinks) worst = std::max(worst.value_or(delay), delay);
    return worst;
}

// Names in one file only: their count, and the first few.
struct Unmatched {
    std::uint64_t count = 0;
    std::vector<std::string> first;
    void add(const std::string& name) {
        if (count++ < kNamed) first.push_back(name);
    }
    /// A sink, "NET PIN": its name made only for the first few.
    void add(const std::string& net, const std::string& pin) {
        if (count++ < kNamed) first.push_back(net + " " + pin);
    }
};

class Comparison {
  public:
    explicit Comparison(const CompareRequest& request)
        : request_(request), filter_(request.nets), out_(STDOUT_FILENO) {}

    bool run() {
        if (!quiet_ && sameFile(request_.estimate, request_.reference) &&
            !regularFile(request_.estimate)) {
            return failed({request_.reference, 0,
                           "is the ESTIMATE too, and not a regular file: it cannot be read twice"});
        }
        if (!readEstimate()) return false;
        const int fd = openSpef(request_.reference, referenceFd_);
        if (fd < 0) return failed(openFailure(request_.reference, errno));
        SpefReader reference(fd, request_.reference, request_.sinkLoad);
        if (request_.perNet) {
            out_.append(
                "net\tpins\tc_estimate\tc_reference\tr_estimate\tr_reference\telmore_estimate\t"
                "elmore_reference\n");
        } else if (request_.perSink) {
            out_.append("net\tpin\telmore_estimate\telmore_reference\n");
        }
        SpefNetFigures net;
        std::optional<Failure> again;
        while (out_.error() == 0 && reference.next(net)) {
            ++referenceNets_;
            if (!referenceNames_.insert(net.name).second) {
                again = Failure{request_.reference, net.line, "*D_NET " + net.name + " again"};
                break;
            }
            if (filter_.takes(net.name)) compareNet(net);
            for (const std::string& sink : net.unreached) unreachedReference_.add(net.name, sink);
        }
        if (fd != referenceFd_) ::close(fd);
        if (again) return failed(*again);
        if (reference.failure()) return failed(*reference.failure());
        if (auto missing = filter_.firstUnseen()) {
            return failed({request_.reference, 0,
                           "no net named '" + *missing + "' in it or in " + request_.estimate});
        }
        warnings(reference);
        if (!estimateDesign_.empty() && !reference.design().empty() &&
            estimateDesign_ != reference.design() && !quiet_) {
            reportNote(request_.reference, "warning: its *DESIGN is \"" + reference.design() +
                                               "\" where " + request_.estimate + " has \"" +
                                               estimateDesign_ + "\": are they of one design?");
        }
        if (quiet_) return true;
        if (request_.draw) {
            picture();
        } else if (!request_.perNet && !request_.perSink) {
            summary();
        }
        if (!out_.flush()) {
            noteStandardOutputFailure(out_.error());
            return false;
        }
        return true;
    }

    /// Compares two open files (read from where they stand) without output:
    /// the figures only, and a failure kept instead of told.
    void quietly(int estimateFd, int referenceFd) {
        quiet_ = true;
        estimateFd_ = estimateFd;
        referenceFd_ = referenceFd;
    }
    const std::optional<Failure>& failure() const { return failure_; }
    ComparisonFigures figures() const { return {capacitance_, resistance_, elmore_}; }

  private:
    bool failed(const Failure& failure) {
        if (quiet_) {
            failure_ = failure;
        } else {
            reportFailure(failure);
        }
        return false;
    }

    static int openSpef(const std::string& path, int given) {
        return given >= 0 ? given : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }

    // What a file holds that the figures do not show, once a run.
    void warnings(const SpefReader& reader) const {
        if (!request_.warnings) return;
        if (reader.reducedNets() != 0) {
            reportNote(reader.path(),
                       "warning: " + std::to_string(reader.reducedNets()) +
                           (reader.reducedNets() == 1 ? " reduced net" : " reduced nets") +
                           " (*R_NET) skipped: only *D_NET nets are compared");
        }
        if (reader.wrongTotals() != 0) {
            reportNote(reader.path(),
                       "warning: " + std::to_string(reader.wrongTotals()) +
                           (reader.wrongTotals() == 1 ? " net's" : " nets'") +
                           " *D_NET total differs from the sum of its *CAP values by more than "
                           "1% (the first: " +
                           reader.firstWrongTotal() + "); the comparison takes the *CAP values");
        }
    }

    bool readEstimate() {
        const int fd = openSpef(request_.estimate, estimateFd_);
        if (fd < 0) return failed(openFailure(request_.estimate, errno));
        SpefReader reader(fd, request_.estimate, request_.sinkLoad);
        SpefNetFigures net;
        std::size_t order = 0;
        while (reader.next(net)) {
            ++estimateNets_;
            for (const std::string& sink : net.unreached) unreachedEstimate_.add(net.name, sink);
            if (!filter_.takes(net.name)) continue;
            EstimatedNet kept;
            kept.order = order++;
            kept.capacitance = net.capacitance;
            kept.resistance = net.resistance;
            kept.sinks = std::move(net.sinks);
            std::sort(kept.sinks.begin(), kept.sinks.end());
            if (!estimate_.emplace(net.name, std::move(kept)).second) {
                if (fd != estimateFd_) ::close(fd);
                return failed({request_.estimate, net.line, "*D_NET " + net.name + " again"});
            }
            net.sinks.clear();
        }
        if (fd != estimateFd_) ::close(fd);
        if (reader.failure()) return failed(*reader.failure());
        warnings(reader);
        estimateDesign_ = reader.design();
        return true;
    }

    void compareNet(const SpefNetFigures& net) {
        const auto found = estimate_.find(net.name);
        if (found == estimate_.end()) {
            onlyReference_.add(net.name);
            return;
        }
        EstimatedNet& estimated = found->second;
        estimated.seen = true;
        ++commonNets_;
        capacitance_.add(estimated.capacitance, net.capacitance);
        resistance_.add(estimated.resistance, net.resistance);
        const auto pins = static_cast<std::uint32_t>(net.pins);
        point(plots_[0], net.capacitance, estimated.capacitance, pins);
        point(plots_[1], net.resistance, estimated.resistance, pins);
        for (const auto& [pin, delay] : net.sinks) {
            const auto at = std::lower_bound(estimated.sinks.begin(), estimated.sinks.end(),
                                             std::make_pair(pin, -HUGE_VAL));
            if (at == estimated.sinks.end() || at->first != pin) continue;
            elmore_.add(at->second, delay);
            point(plots_[2], delay, at->second, pins);
            if (request_.perSink) {
                out_.append(fieldText(net.name));
                field(fieldText(pin));
                field(numberText(at->second));
                field(numberText(delay));
                out_.append("\n");
            }
        }
        if (request_.perNet) {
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
    }

    // A point of a plot, where both sides have a ratio that a picture can
    // place: a value too small or too large for its log axes (zero, or
    // beyond a float's normal range) is left out of the picture.
    void point(ComparisonPlot& plot, double reference, double estimate, std::uint32_t pins) {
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
        const RatioStatistics* statistics[] = {&capacitance_, &resistance_, &elmore_};
        for (std::size_t k = 0; k < plots_.size(); ++k) {
            plots_[k].median = shortText(statistics[k]->percentile(0.5));
            plots_[k].rmsLog = shortText(statistics[k]->rmsLog());
        }
        const auto base = [](const std::string& path) {
            return path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        };
        writeComparisonPicture(out_, plots_,
                               base(request_.estimate) + " (estimate) against " +
                                   base(request_.reference) + " (reference), " +
                                   std::to_string(commonNets_) + " common nets");
    }

    void field(const std::string& text) {
        out_.append("\t");
        out_.append(text);
    }

    void line(const std::string& key, const std::string& value) {
        out_.append(keyValueLine(key, value));
    }

    void names(const std::string& key, const Unmatched& unmatched) {
        line(key, std::to_string(unmatched.count));
        if (unmatched.count == 0) return;
        std::string list;
        for (const std::string& name : unmatched.first) list += (list.empty() ? "" : ", ") + name;
        if (unmatched.count > unmatched.first.size()) list += ", ...";
        line(key + "_first", fieldText(list));
    }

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

    void summary() {
        Unmatched onlyEstimate;
        std::vector<std::pair<std::size_t, const std::string*>> unseen;
        for (const auto& [name, net] : estimate_) {
            if (!net.seen) unseen.emplace_back(net.order, &name);
        }
        std::sort(unseen.begin(), unseen.end());
        for (const auto& [order, name] : unseen) onlyEstimate.add(*name);
        line("nets_estimate", std::to_string(estimateNets_));
        line("nets_reference", std::to_string(referenceNets_));
        line("nets_common", std::to_string(commonNets_));
        names("nets_only_in_estimate", onlyEstimate);
        names("nets_only_in_reference", onlyReference_);
        names("sinks_unreached_estimate", unreachedEstimate_);
        names("sinks_unreached_reference", unreachedReference_);
        figures("c", capacitance_, true);
        figures("r", resistance_, false);
        figures("elmore", elmore_, false);
    }

    const CompareRequest& request_;
    bool quiet_ = false;
    int estimateFd_ = -1;
    int referenceFd_ = -1;
    std::optional<Failure> failure_;
    NetFilter filter_;
    OutputBuffer out_;
    std::unordered_map<std::string, EstimatedNet> estimate_;
    std::unordered_set<std::string> referenceNames_;  // each net once
    std::string estimateDesign_;
    std::uint64_t estimateNets_ = 0;
    std::uint64_t referenceNets_ = 0;
    std::uint64_t commonNets_ = 0;
    Unmatched onlyReference_;
    Unmatched unreachedEstimate_;
    Unmatched unreachedReference_;
    RatioStatistics capacitance_;
    RatioStatistics resistance_;
    RatioStatistics elmore_;
    std::vector<ComparisonPlot> plots_ = {{"net capacitance", "fF", "nets", {}, "", ""},
                                          {"net resistance", "ohm", "nets", {}, "", ""},
                                          {"sink Elmore delay", "ps", "sinks", {}, "", ""}};
};

}  // namespace

std::optional<Failure> compareSpefFigures(const OpenComparison& files, ComparisonFigures& figures) {
    CompareRequest request;
    request.estimate = files.estimate;
    request.reference = files.reference;
    request.sinkLoad = files.sinkLoad;
    request.warnings = files.warnings;
    Comparison comparison(request);
    comparison.quietly(files.estimateFd, files.referenceFd);
    if (!comparison.run()) return comparison.failure();
    figures = comparison.figures();
    return std::nullopt;
}

CompareStatus compareSpef(const CompareRequest& request) {
    Comparison comparison(request);
    return comparison.run() ? CompareStatus::compared : CompareStatus::failed;
}
