#ifndef VELMORA_PARASITICS_RATIO_STATISTICS_H_
#define VELMORA_PARASITICS_RATIO_STATISTICS_H_

#include <cstdint>
#include <optional>
#include <vector>

/// Pairs of an estimate and its reference (a net's C or R, a sink's delay),
/// summarised as ratios estimate / reference. A pair with a zero side (or a
/// negative one) has no ratio: it is counted apart.
class RatioStatistics {
  public:
    void add(double estimate, double reference);

    std::size_t count() const { return ratios_.size(); }
    std::uint64_t withoutRatio() const { return withoutRatio_; }

    /// The value at rank round(p (n - 1)) of the sorted ratios (nearest rank,
    /// no interpolation); nothing without ratios.
    std::optional<double> percentile(double p) const;
    /// The root mean square of the natural log of the ratios.
    std::optional<double> rmsLog() const;
    /// Pearson's correlation of the logs of the estimates and the references;
    /// nothing for fewer than two pairs or a side that does not vary.
    std::optional<double> pearsonLog() const;
    /// The sum of the estimates over the sum of the references, over the
    /// pairs with a ratio.
    std::optional<double> sumRatio() const;

  private:
    mutable std::vector<double> ratios_;
    mutable bool sorted_ = true;
    std::vector<double> logEstimates_;
    std::vector<double> logReferences_;
    double estimateSum_ = 0;
    double referenceSum_ = 0;
    std::uint64_t withoutRatio_ = 0;
};

#endif  // VELMORA_PARASITICS_RATIO_STATISTICS_H_
