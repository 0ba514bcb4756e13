#ifndef VELMORA_PARASITICS_WIRE_DENSITY_H_
#define VELMORA_PARASITICS_WIRE_DENSITY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parasitics/wire_values.h"
#include "support/failure.h"
#include "tree/named_tree_reader.h"
#include "tree/node_index.h"
#include "tree/tree_file_reader.h"

/// How much wire of all nets' trees runs where, on the two wire layers: the
/// area in square bins, each layer's wire summed a bin. A tree edge runs
/// horizontally from its parent, then vertically to its child, as the wire
/// network lays it. A bin's track use on a layer is its wire times the
/// layer's pitch over the bin's area: 1 where every track of the bin is full.
/// A wire counts at most kMaxTrackUse along it (the routed designs of
/// examples/ reach 2.5 where their trees crowd; beyond 4, trees piled on one
/// another would count a coupling no routing could have).
/// The grid holds at most kMaxBinsPerSide bins a side, whatever the design:
/// bins grow on a larger one.
class WireDensity {
  public:
    static constexpr std::size_t kMaxBinsPerSide = 1024;
    static constexpr double kMaxTrackUse = 4;
    enum Layer { kHorizontal = 0, kVertical = 1 };

    /// Bins of `binSize` units (or larger, see above), the layers' pitches in
    /// the same unit.
    WireDensity(double binSize, double horizontalPitch, double verticalPitch);

    /// First pass: the nets' extent, a tree's nodes at a time.
    void extend(const std::vector<TreeNode>& nodes);
    /// Second pass: each tree's wire into the bins (the grid is made at the
    /// first).
    void add(const std::vector<TreeNode>& nodes);

    /// The mean track use of other nets' wire along a leg on `layer`, at
    /// `fixed` across it, from `from` to `to` along it (net-file units); at
    /// the point where the leg has no length. `own` is the net's own wire by
    /// bin (see ownWire), taken out.
    double otherUse(Layer layer, double fixed, double from, double to,
                    const std::vector<std::pair<std::uint64_t, double>>& own) const;

    /// A net's own wire by bin, sorted by bin, into `own`; `index` holds
    /// the net's nodes by number (built).
    void ownWire(const NamedTree& net, const NodeIndex& index,
                 std::vector<std::pair<std::uint64_t, double>>& own) const;

    double binSize() const { return bin_; }

  private:
    template <typename Visit>
    void forEachPiece(Layer layer, double fixed, double from, double to, Visit&& visit) const;
    template <typename Visit>
    void forEachLeg(const std::vector<TreeNode>& nodes, const NodeIndex& index,
                    Visit&& visit) const;
    std::uint64_t key(Layer layer, std::size_t column, std::size_t row) const;

    double bin_;
    double pitch_[2];
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool extent_ = false;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<double> wire_;  // by key: layer, row, column
    NodeIndex index_;
};

/// The bins' side in the layers' mean pitch: wide enough to hold a few
/// nets' wire, narrow enough to tell a crowded place from an empty one.
inline constexpr double kDensityBinPitches = 20;

/// A tree file: where it is, and its name in messages.
struct TreeFile {
    std::string path;
    std::string label;
};

/// The density of the wire of the trees in `trees` (read twice) into
/// `density`, on layers of these pitches.
std::optional<Failure> densityOfTrees(const TreeFile& trees, double horizontalPitch,
                                      double verticalPitch, std::optional<WireDensity>& density);

/// Where `wire` counts coupling, the density of the wire of `trees` into
/// `density`, and `wire`'s coupling pointed at it.
std::optional<Failure> addDensity(const TreeFile& trees, std::optional<WireDensity>& density,
                                  WireValues& wire);

#endif  // VELMORA_PARASITICS_WIRE_DENSITY_H_
