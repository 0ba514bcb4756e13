/*
 * Collects pairs of an estimate and a reference and reduces them to summary figures on request. An
 * accepted pair enters the ratios, both log lists and both sums together, so the figures cover the
 * same pairs. Percentiles sort the ratios in place, while the log lists keep their order of
 * arrival because they are matched by index.
 */
#include "parasitics/ratio_statistics.h"

#include <algorithm>
#include <cmath>

void RatioStatistics::add(double estimate, double reference) {
    // The negated test also catches NaN on either side, so log and division see positive values
    // only.
    if (!(estimate > 0) || !(reference > 0)) {
        ++withoutRatio_;
        return;
    }
    ratios_.push_back(estimate / reference);
    sorted_ = false;
    logEstimates_.push_back(std::log(estimate));
    logReferences_.push_back(std::log(reference));
    estimateSum_ += estimate;
    referenceSum_ += reference;
}

std::optional<double> RatioStatistics::percentile(double p) const {
    if (ratios_.empty()) return std::nullopt;
    if (!sorted_) {
        std::sort(ratios_.begin(), ratios_.end());
        sorted_ = true;
    }
    // With 5 ratios, p = 0.5 gives rank 2, the third smallest; p must lie in 0 to 1.
    const auto rank = static_cast<std::size_t>(std::llround(p * double(ratios_.size() - 1)));
    return ratios_[rank];
}

std::optional<double> RatioStatistics::rmsLog() const {
    if (ratios_.empty()) return std::nullopt;
    double sum = 0;
    for (std::size_t i = 0; i < logEstimates_.size(); ++i) {
        // The difference of the logs is the log of the ratio: twice and half the reference weigh
        // the same.
        const double d = logEstimates_[i] - logReferences_[i];
        sum += d * d;
    }
    return std::sqrt(sum / double(logEstimates_.size()));
}

std::optional<double> RatioStatistics::pearsonLog() const {
    const std::size_t n = logEstimates_.size();
    if (n < 2) return std::nullopt;
    double meanE = 0, meanR = 0;
    for (std::size_t i = 0; i < n; ++i) meanE += logEstimates_[i], meanR += logReferences_[i];
    meanE /= double(n);
    meanR /= double(n);
    double covariance = 0, varianceE = 0, varianceR = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double e = logEstimates_[i] - meanE;
        const double r = logReferences_[i] - meanR;
        covariance += e * r;
        varianceE += e * e;
        varianceR += r * r;
    }
    if (!(varianceE > 0) || !(varianceR > 0)) return std::nullopt;
    return covariance / std::sqrt(varianceE * varianceR);
}

std::optional<double> RatioStatistics::sumRatio() const {
    if (ratios_.empty()) return std::nullopt;
    return estimateSum_ / referenceSum_;
}
