/*
 * Sums wire length into a grid of square bins for each of two layers and tells how crowded the
 * bins along a leg are. The trees are passed twice: extend finds the bounding box, then the first
 * add fixes the bin size and the grid, after which the box must not change, since bins are counted
 * from its corner. Adding wire, listing a net's own wire and querying all cut legs with the same
 * code, so their bin keys agree and a net's own share can be subtracted.
 */
#include "parasitics/wire_density.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "tree/tree_figures.h"

WireDensity::WireDensity(double binSize, double horizontalPitch, double verticalPitch)
    : bin_(binSize), pitch_{horizontalPitch, verticalPitch} {}

void WireDensity::extend(const std::vector<TreeNode>& nodes) {
    for (const TreeNode& node : nodes) {
        const double x = node.x / kTreeUnitsPerNetUnit;
        const double y = node.y / kTreeUnitsPerNetUnit;
        // The first node sets all four bounds; starting from their zeros would stretch the box to
        // the origin.
        if (!extent_) {
            minX_ = maxX_ = x;
            minY_ = maxY_ = y;
            extent_ = true;
        }
        minX_ = std::min(minX_, x);
        maxX_ = std::max(maxX_, x);
        minY_ = std::min(minY_, y);
        maxY_ = std::max(maxY_, y);
    }
}

// The position in wire_ of one bin of one layer. With 10 columns and 4 rows, row 2, column 3 of
// the vertical layer is (1 * 4 + 2) * 10 + 3 = 63, below the size of 80.
std::uint64_t WireDensity::key(Layer layer, std::size_t column, std::size_t row) const {
    return (std::uint64_t(layer) * rows_ + row) * columns_ + column;
}

// Cuts a leg at the bin borders and gives `visit` the key and the length inside each bin. A leg
// without length still gets one call, with length 0, which is how a point finds its bin. The grid
// must exist already.
template <typename Visit>
void WireDensity::forEachPiece(Layer layer, double fixed, double from, double to,
                               Visit&& visit) const {
    // Along x for the horizontal layer, along y for the vertical one.
    const double alongMin = layer == kHorizontal ? minX_ : minY_;
    const double acrossMin = layer == kHorizontal ? minY_ : minX_;
    const std::size_t alongBins = layer == kHorizontal ? columns_ : rows_;
    const std::size_t acrossBins = layer == kHorizontal ? rows_ : columns_;
    const auto binOf = [this](double at, double least, std::size_t bins) {
        const double k = std::floor((at - least) / bin_);
        // A place outside the extent falls in the nearest border bin. The test for k <= 0 comes
        // before the cast, as a negative double has no valid conversion to size_t.
        return k <= 0 ? std::size_t{0} : std::min(bins - 1, std::size_t(k));
    };
    const std::size_t across = binOf(fixed, acrossMin, acrossBins);
    if (to < from) std::swap(from, to);
    std::size_t along = binOf(from, alongMin, alongBins);
    while (true) {
        // The last bin takes all that remains, so the loop ends there even for a leg that runs
        // past the grid. With bins of 10 from 0 and three of them, a leg from 5 to 25 gives 5, 10
        // and 5.
        const double end =
            along + 1 == alongBins ? to : std::min(to, alongMin + (along + 1) * bin_);
        const std::size_t column = layer == kHorizontal ? along : across;
        const std::size_t row = layer == kHorizontal ? across : along;
        visit(key(layer, column, row), std::max(0.0, end - from));
        if (end >= to) break;
        from = end;
        ++along;
    }
}

// Lays each edge as up to two legs: along x at the parent's y, then along y at the child's x.
// Parent (5, 2) and child (9, 7) give x 5 to 9 at y 2, then y 2 to 7 at x 9. `index` must be built
// from these same nodes, as its answers are places in `nodes`; a node whose parent it lacks adds
// nothing.
template <typename Visit>
void WireDensity::forEachLeg(const std::vector<TreeNode>& nodes, const NodeIndex& index,
                             Visit&& visit) const {
    for (const TreeNode& node : nodes) {
        if (node.parent == 0) continue;
        const std::size_t parent = index.find(node.parent);
        if (parent == NodeIndex::kAbsent) continue;
        const TreeNode& from = nodes[parent];
        const double x0 = from.x / kTreeUnitsPerNetUnit, y0 = from.y / kTreeUnitsPerNetUnit;
        const double x1 = node.x / kTreeUnitsPerNetUnit, y1 = node.y / kTreeUnitsPerNetUnit;
        if (x0 != x1) visit(kHorizontal, y0, x0, x1);
        if (y0 != y1) visit(kVertical, x1, y0, y1);
    }
}

void WireDensity::add(const std::vector<TreeNode>& nodes) {
    if (!extent_) return;
    if (wire_.empty()) {
        // The grid, its bins grown to fit within the largest one.
        const double span = std::max(maxX_ - minX_, maxY_ - minY_);
        // Divided by one less than the limit because the counts below add 1: the quotient reaches
        // 1023 at most, which makes 1024 bins.
        bin_ = std::max(bin_, span / double(kMaxBinsPerSide - 1));
        columns_ = std::size_t((maxX_ - minX_) / bin_) + 1;
        rows_ = std::size_t((maxY_ - minY_) / bin_) + 1;
        wire_.assign(2 * columns_ * rows_, 0.0);
    }
    index_.build(nodes);
    forEachLeg(nodes, index_, [this](Layer layer, double fixed, double from, double to) {
        forEachPiece(layer, fixed, from, to,
                     [this](std::uint64_t at, double length) { wire_[at] += length; });
    });
}

void WireDensity::ownWire(const NamedTree& net, const NodeIndex& index,
                          std::vector<std::pair<std::uint64_t, double>>& own) const {
    own.clear();
    if (wire_.empty()) return;
    forEachLeg(net.nodes, index, [this, &own](Layer layer, double fixed, double from, double to) {
        forEachPiece(layer, fixed, from, to,
                     [&own](std::uint64_t at, double length) { own.emplace_back(at, length); });
    });
    // Sorting brings the pieces of one bin together for the merge, and otherUse needs the order
    // for its binary search.
    std::sort(own.begin(), own.end());
    // One entry a bin.
    std::size_t kept = 0;
    // Merges in place, as kept never passes k. Bins 4, 4, 7 with lengths 1, 2, 5 become 4 with 3
    // and 7 with 5.
    for (std::size_t k = 0; k < own.size(); ++k) {
        if (kept > 0 && own[kept - 1].first == own[k].first) {
            own[kept - 1].second += own[k].second;
        } else {
            own[kept++] = own[k];
        }
    }
    own.resize(kept);
}

double WireDensity::otherUse(Layer layer, double fixed, double from, double to,
                             const std::vector<std::pair<std::uint64_t, double>>& own) const {
    if (wire_.empty()) return 0;
    const auto others = [this, &own](std::uint64_t at) {
        // Lengths are never negative, so -1.0 sorts before the bin's entry and the search lands on
        // it where there is one.
        const auto mine = std::lower_bound(own.begin(), own.end(), std::make_pair(at, -1.0));
        const double taken = mine != own.end() && mine->first == at ? mine->second : 0;
        // What rounding leaves of the net's own wire is none.
        const double others = wire_[at] - taken;
        return others > 1e-9 * wire_[at] ? others : 0.0;
    };
    double sum = 0;
    double length = 0;
    double atPoint = 0;
    forEachPiece(layer, fixed, from, to, [&](std::uint64_t at, double piece) {
        if (length == 0 && piece == 0) atPoint = others(at);
        sum += piece * others(at);
        length += piece;
    });
    // The mean is weighted by length: 4 units among 30 of other wire and 6 among 10 give 180 / 10
    // = 18. At pitch 2 and bin side 10 the track use is 18 * 2 / 100 = 0.36.
    const double wire = length > 0 ? sum / length : atPoint;
    return std::min(kMaxTrackUse, wire * pitch_[layer] / (bin_ * bin_));
}

namespace {

// One pass over the trees of a tree file, each tree's nodes given to `take`.
template <typename Take>
std::optional<Failure> readTrees(const TreeFile& trees, Take&& take) {
    const int fd = ::open(trees.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure{trees.label, 0, std::strerror(errno)};
    std::optional<Failure> failure;
    {
        // The block ends the reader's life before the descriptor it reads from is closed.
        TreeFileReader reader(fd, trees.label);
        std::string name;
        failure = reader.readHeader(name);
        std::vector<TreeNode> nodes;
        std::uint64_t strayPins = 0;
        while (!failure && reader.nextNet(name, nodes, strayPins)) take(nodes);
        if (!failure && reader.failure()) failure = reader.failure();
    }
    ::close(fd);
    return failure;
}

}  // namespace

std::optional<Failure> densityOfTrees(const TreeFile& trees, double horizontalPitch,
                                      double verticalPitch, std::optional<WireDensity>& density) {
    // Pitches of 0.4 and 0.6 give bins of 20 * 1.0 / 2 = 10. `density` is filled from here on, so
    // after a failure it holds an incomplete grid; look at the result first.
    density.emplace(kDensityBinPitches * (horizontalPitch + verticalPitch) / 2, horizontalPitch,
                    verticalPitch);
    WireDensity& grid = *density;
    const auto extend = [&grid](const std::vector<TreeNode>& nodes) { grid.extend(nodes); };
    if (auto failure = readTrees(trees, extend)) return failure;
    return readTrees(trees, [&grid](const std::vector<TreeNode>& nodes) { grid.add(nodes); });
}

std::optional<Failure> addDensity(const TreeFile& trees, std::optional<WireDensity>& density,
                                  WireValues& wire) {
    WireValues::Coupling& coupling = wire.coupling;
    if (!coupling.active() || coupling.density != nullptr) return std::nullopt;
    // Track use is scaled by the pitches, so without both of them no density is attached.
    if (!(wire.horizontalPitch > 0 && wire.verticalPitch > 0)) return std::nullopt;
    if (auto failure = densityOfTrees(trees, wire.horizontalPitch, wire.verticalPitch, density)) {
        return failure;
    }
    // A plain pointer into the caller's optional: `density` must outlive its use through `wire`
    // and must not be replaced meanwhile.
    coupling.density = &*density;
    return std::nullopt;
}
