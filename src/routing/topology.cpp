#include "routing/topology.h"

#include "routing/spanning_tree.h"
#include "routing/steiner_tree.h"

namespace {

std::optional<Alpha> parseAlpha(std::string_view text) {
    constexpr std::size_t kMaxDecimals = 9;
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.size() > 1 || fraction.size() > kMaxDecimals) return std::nullopt;
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // "1." reads as "1", as ".5" reads as "0.5".
    Alpha alpha;
    for (const char c : text.substr(0, point)) {
        if (c < '0' || c > '9') return std::nullopt;
        alpha.numerator = static_cast<std::uint64_t>(c - '0');
    }
    for (const char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        alpha.numerator = alpha.numerator * 10 + static_cast<std::uint64_t>(c - '0');
        alpha.denominator *= 10;
    }
    if (alpha.numerator > alpha.denominator) return std::nullopt;
    return alpha;
}

}  // namespace

std::optional<Topology> parseTopology(std::string_view text) {
    if (text == "star") return Topology{Topology::Kind::star, {}};
    if (text == "mst") return Topology{Topology::Kind::mst, {}};
    if (text == "steiner") return Topology{Topology::Kind::steiner, {}};
    if (text.substr(0, 3) == "pd:") {
        if (const auto alpha = parseAlpha(text.substr(3))) {
            return Topology{Topology::Kind::primDijkstra, *alpha};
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
        case Topology::Kind::star:
            break;
    }
    RoutingTree star;
    star.parent.assign(pins.size(), static_cast<std::int32_t>(source));
    star.parent[source] = -1;
    return star;
}
