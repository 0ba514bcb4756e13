/*
 * Turns the text that names a tree shape into a Topology, and a Topology with one net's pins into
 * a RoutingTree. Decimals are read digit by digit into integer fractions, so no floating-point
 * rounding enters, and text that does not parse comes back as nullopt. Building only picks the
 * tree algorithm for the kind; nets of two pins or fewer go to the star whatever was asked.
 */
#include "routing/topology.h"

#include "routing/spanning_tree.h"
#include "routing/steiner_tree.h"

namespace {

// A plain decimal of at least 0, with at most `wholeDigits` digits before
// the point and nine after, as an exact fraction: "1." reads as "1", ".5" as
// "0.5".
std::optional<std::pair<std::uint64_t, std::uint64_t>> parseDecimal(std::string_view text,
                                                                    std::size_t wholeDigits) {
    // With at most nine whole digits asked for by the callers, the numerator stays below 10^18 and
    // the denominator at or below 10^9, so neither overflows 64 bits.
    constexpr std::size_t kMaxDecimals = 9;
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    // Without a point, npos + 1 would wrap to 0 and the whole text would be read again as the
    // fraction.
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.size() > wholeDigits || fraction.size() > kMaxDecimals) return std::nullopt;
    // Rejects "" and ".", which have no digit on either side.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 1;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        numerator = numerator * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // The numerator runs on from the whole part: "12.5" goes from 12/1 to 125/10. The fraction is
    // not reduced.
    for (const char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        numerator = numerator * 10 + static_cast<std::uint64_t>(c - '0');
        denominator *= 10;
    }
    return std::make_pair(numerator, denominator);
}

std::optional<Alpha> parseAlpha(std::string_view text) {
    const auto value = parseDecimal(text, 1);
    // A numerator above the denominator is a value above 1: "1.0" gives 10/10 and passes, "1.1"
    // gives 11/10 and fails.
    if (!value || value->first > value->second) return std::nullopt;
    return Alpha{value->first, value->second};
}

std::optional<Epsilon> parseEpsilon(std::string_view text) {
    const auto value = parseDecimal(text, 9);
    if (!value) return std::nullopt;
    return Epsilon{value->first, value->second};
}

}  // namespace

std::optional<Topology> parseTopology(std::string_view text) {
    if (text == "star") return Topology{Topology::Kind::star, {}, {}};
    if (text == "mst") return Topology{Topology::Kind::mst, {}, {}};
    if (text == "steiner") return Topology{Topology::Kind::steiner, {}, {}};
    if (text.substr(0, 3) == "pd:") {
        // A bad number falls through to the final nullopt, since no later prefix can match.
        if (const auto alpha = parseAlpha(text.substr(3))) {
            return Topology{Topology::Kind::primDijkstra, *alpha, {}};
        }
    }
    if (text.substr(0, 8) == "shallow:") {
        if (const auto epsilon = parseEpsilon(text.substr(8))) {
            return Topology{Topology::Kind::shallow, {}, *epsilon};
        }
    }
    return std::nullopt;
}

RoutingTree buildRoutingTree(Topology topology, Points pins, std::uint32_t source) {
    // Two pins have one tree, whatever the kind.
    if (pins.size() <= 2) topology.kind = Topology::Kind::star;
    switch (topology.kind) {
        case Topology::Kind::mst:
            return {spanningTreeParents(pins, source), {}};
        case Topology::Kind::primDijkstra:
            return {primDijkstraTree(pins, source, topology.alpha), {}};
        case Topology::Kind::steiner:
            return steinerTree(pins, source);
        case Topology::Kind::shallow:
            return shallowTree(pins, source, topology.epsilon);
        case Topology::Kind::star:
            break;
    }
    return starTree(pins, source);
}
