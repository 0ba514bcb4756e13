#ifndef VELMORA_PARASITICS_NET_COMPARISON_H_
#define VELMORA_PARASITICS_NET_COMPARISON_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "parasitics/ratio_statistics.h"
#include "support/net_filter.h"

/// One net's parasitics measured, as an estimate or an extraction gives
/// them: its C (coupling counted in full), its R (the sum of its
/// resistors), and each sink's Elmore delay from its driver, by name.
struct MeasuredNet {
    std::string name;
    std::uint64_t line = 0;  ///< where it starts in its file
    std::size_t pins = 0;
    double capacitance = 0;  ///< fF
    double resistance = 0;   ///< ohm
    double total = 0;        ///< the total C its file states, fF
    std::string driver;      ///< empty: none
    /// Each sink a resistor path reaches from the driver, with its delay in ps.
    std::vector<std::pair<std::string, double>> sinks;
    /// The sinks without a delay (none reaches them, or no driver).
    std::vector<std::string> unreached;
};

/// The ratios of a comparison: each common net's C and R, each common sink's
/// Elmore delay, estimate / reference.
struct ComparisonFigures {
    RatioStatistics capacitance;
    RatioStatistics resistance;
    RatioStatistics elmore;
};

/// Names in one side only: their count, and the first few.
struct Unmatched {
    static constexpr std::size_t kNamed = 5;
    std::uint64_t count = 0;
    std::vector<std::string> first;
    void add(const std::string& name);
    /// A sink, "NET PIN": its name made only for the first few.
    void add(const std::string& net, const std::string& pin);
};

/// What the estimate holds of a net.
struct EstimatedNet {
    std::size_t order = 0;  ///< in the estimate
    double capacitance = 0;
    double resistance = 0;
    std::vector<std::pair<std::string, double>> sinks;  ///< by name
    bool seen = false;                                  ///< in the reference too
};

/// A common net and a common sink, as the comparison pairs them.
struct PairedSink {
    const std::string& pin;
    double estimate;
    double reference;
};
struct PairObserver {
    std::function<void(const MeasuredNet& reference, const EstimatedNet& estimate)> net;
    std::function<void(const MeasuredNet& reference, const PairedSink& sink)> sink;
};

/// Pairs an estimate's nets with a reference's, by name, and their sinks by
/// pin: the estimate held whole (about 100 bytes a sink), the reference
/// streamed a net at a time. Only the chosen nets (all, when none is) count.
class NetComparison {
  public:
    explicit NetComparison(const std::vector<std::string>& chosen) : filter_(chosen) {}

    /// An estimated net; what is wrong (a net given twice), else nothing.
    std::optional<std::string> addEstimate(MeasuredNet& net);
    /// A reference net, paired with the estimate's of its name; `observer`
    /// sees each common net and sink. What is wrong (a net twice), else nothing.
    std::optional<std::string> addReference(const MeasuredNet& net, const PairObserver& observer);

    /// A chosen name that neither side had, if any.
    std::optional<std::string> firstUnseenChoice() const { return filter_.firstUnseen(); }

    const ComparisonFigures& figures() const { return figures_; }
    std::uint64_t estimateNets() const { return estimateNets_; }
    std::uint64_t referenceNets() const { return referenceNets_; }
    std::uint64_t commonNets() const { return commonNets_; }
    /// The estimate's nets the reference lacks, in the estimate's order.
    Unmatched onlyInEstimate() const;
    const Unmatched& onlyInReference() const { return onlyReference_; }
    const Unmatched& unreachedEstimate() const { return unreachedEstimate_; }
    const Unmatched& unreachedReference() const { return unreachedReference_; }

  private:
    NetFilter filter_;
    std::unordered_map<std::string, EstimatedNet> estimate_;
    std::unordered_set<std::string> referenceNames_;  // each net once
    std::uint64_t estimateNets_ = 0;
    std::uint64_t referenceNets_ = 0;
    std::uint64_t commonNets_ = 0;
    std::size_t order_ = 0;
    Unmatched onlyReference_;
    Unmatched unreachedEstimate_;
    Unmatched unreachedReference_;
    ComparisonFigures figures_;
};

#endif  // VELMORA_PARASITICS_NET_COMPARISON_H_
