/*
 * Pairs an estimate's nets and sinks with a reference's by name and gathers their ratios. The
 * whole estimate must go in before the reference, since addReference looks each net up in what is
 * stored and counts a miss as only in the reference. onlyInEstimate relies on the `seen` marks, so
 * its answer is final once the last reference net is in.
 */
#include "parasitics/net_comparison.h"

#include <algorithm>
#include <cmath>

void Unmatched::add(const std::string& name) {
    // Names past the first kNamed are counted but not stored.
    if (count++ < kNamed) first.push_back(name);
}

void Unmatched::add(const std::string& net, const std::string& pin) {
    if (count++ < kNamed) first.push_back(net + " " + pin);
}

std::optional<std::string> NetComparison::addEstimate(MeasuredNet& net) {
    // Counted before the filter, as are the unreached sinks, so these totals include nets that
    // were not chosen.
    ++estimateNets_;
    for (const std::string& sink : net.unreached) unreachedEstimate_.add(net.name, sink);
    if (!filter_.takes(net.name)) return std::nullopt;
    EstimatedNet kept;
    kept.order = order_++;
    kept.capacitance = net.capacitance;
    kept.resistance = net.resistance;
    kept.sinks = std::move(net.sinks);
    // The binary search in addReference needs this order.
    std::sort(kept.sinks.begin(), kept.sinks.end());
    net.sinks.clear();
    if (!estimate_.emplace(net.name, std::move(kept)).second)
        return "*D_NET " + net.name + " again";
    return std::nullopt;
}

std::optional<std::string> NetComparison::addReference(const MeasuredNet& net,
                                                       const PairObserver& observer) {
    ++referenceNets_;
    if (!referenceNames_.insert(net.name).second) return "*D_NET " + net.name + " again";
    for (const std::string& sink : net.unreached) unreachedReference_.add(net.name, sink);
    if (!filter_.takes(net.name)) return std::nullopt;
    const auto found = estimate_.find(net.name);
    if (found == estimate_.end()) {
        onlyReference_.add(net.name);
        return std::nullopt;
    }
    EstimatedNet& estimated = found->second;
    estimated.seen = true;
    ++commonNets_;
    figures_.capacitance.add(estimated.capacitance, net.capacitance);
    figures_.resistance.add(estimated.resistance, net.resistance);
    for (const auto& [pin, delay] : net.sinks) {
        // Minus infinity sorts before any finite delay, so the search lands on the pin's first
        // entry: with ("a", 3) and ("b", 5), looking for "b" finds the second.
        const auto at = std::lower_bound(estimated.sinks.begin(), estimated.sinks.end(),
                                         std::make_pair(pin, -HUGE_VAL));
        if (at == estimated.sinks.end() || at->first != pin) continue;
        figures_.elmore.add(at->second, delay);
        if (observer.sink) observer.sink(net, PairedSink{pin, at->second, delay});
    }
    if (observer.net) observer.net(net, estimated);
    return std::nullopt;
}

Unmatched NetComparison::onlyInEstimate() const {
    std::vector<std::pair<std::size_t, const std::string*>> unseen;
    for (const auto& [name, net] : estimate_) {
        if (!net.seen) unseen.emplace_back(net.order, &name);
    }
    // The map's order is arbitrary; `order` differs for each net, so the name pointers never
    // decide.
    std::sort(unseen.begin(), unseen.end());
    Unmatched only;
    for (const auto& [order, name] : unseen) only.add(*name);
    return only;
}
