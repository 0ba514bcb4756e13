// The coupling of a net's wire to other nets' wire beside it, worked by hand
// on a few straight wires at a known density, and the capacitance of
// reaching its pins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parasitics/wire_density.h"
#include "parasitics/wire_network.h"
#include "tree/tree_figures.h"

namespace {

// A two-pin net from (x0, y0) to (x1, y1), in microns.
NamedTree twoPins(const std::string& name, double x0, double y0, double x1, double y1) {
    NamedTree net;
    net.name = name;
    const auto at = [](double v) { return std::int32_t(v * kTreeUnitsPerNetUnit); };
    net.nodes = {{1, TreeNode::Type::source, at(x0), at(y0), 0, 0},
                 {2, TreeNode::Type::sink, at(x1), at(y1), 1, 0}};
    net.pinNames = {name + "/a", name + "/b"};
    net.pinNodes = {0, 1};
    return net;
}

WireDensity densityOf(const std::vector<NamedTree>& nets, double bin, double pitch) {
    WireDensity density(bin, pitch, pitch);
    for (const NamedTree& net : nets) density.extend(net.nodes);
    for (const NamedTree& net : nets) density.add(net.nodes);
    return density;
}

// 0.05 fF a micron to the substrate; 0.2 where both tracks beside it are taken.
WireValues modelWire() {
    WireValues wire = WireValues::plain(1, 0.05, 1, 0.05);
    wire.coupling.horizontal = 0.2;
    wire.coupling.vertical = 0.2;
    wire.horizontalPitch = wire.verticalPitch = 0.5;
    return wire;
}

TEST(WireDensity, CouplingCountsOtherNetsWireBesideTheNet) {
    // Bins 10 um wide from (0, 1): a and b run 10 um each in the first bin,
    // c 10 um in the bin beside it, d 10 um up through c's bin.
    const std::vector<NamedTree> nets = {twoPins("a", 0, 1, 10, 1), twoPins("b", 0, 2, 10, 2),
                                         twoPins("c", 10, 1, 20, 1), twoPins("d", 15, 1, 15, 11)};
    const WireDensity density = densityOf(nets, 10, 0.5);
    WireValues wire = modelWire();
    wire.coupling.density = &density;
    WireNetwork network;
    // a: b's 10 um of horizontal wire in a 10 x 10 bin of 0.5 um tracks is
    // a track use of 10 * 0.5 / 100 = 0.05; its own wire is not counted.
    ASSERT_FALSE(buildWireNetwork(nets[0], wire, {}, network));
    EXPECT_NEAR(network.total, 10 * (0.05 + 0.2 * 0.05), 1e-12);
    // c: alone on its layer in its bin; d's vertical wire there is no neighbour.
    ASSERT_FALSE(buildWireNetwork(nets[2], wire, {}, network));
    EXPECT_NEAR(network.total, 10 * 0.05, 1e-12);
    // d: vertical, with no other vertical wire in its bin.
    ASSERT_FALSE(buildWireNetwork(nets[3], wire, {}, network));
    EXPECT_NEAR(network.total, 10 * 0.05, 1e-12);
    // Without a density, the typical track use.
    wire.coupling.density = nullptr;
    ASSERT_FALSE(buildWireNetwork(nets[2], wire, {}, network));
    EXPECT_NEAR(network.total, 10 * (0.05 + 0.2 * kTypicalTrackUse), 1e-12);
}

TEST(WireDensity, AWireHalfInACrowdedBinCountsItsMean) {
    // e runs 20 um: its first 10 beside a and b (use 0.1), its last 10 alone.
    const std::vector<NamedTree> nets = {twoPins("a", 0, 1, 10, 1), twoPins("b", 0, 2, 10, 2),
                                         twoPins("e", 0, 3, 20, 3)};
    const WireDensity density = densityOf(nets, 10, 0.5);
    WireValues wire = modelWire();
    wire.coupling.density = &density;
    WireNetwork network;
    ASSERT_FALSE(buildWireNetwork(nets[2], wire, {}, network));
    EXPECT_NEAR(network.total, 20 * 0.05 + 0.2 * 20 * (0.1 + 0) / 2, 1e-12);
}

TEST(WireDensity, TheGridStaysBoundedOnAWideDesign) {
    // 1 um bins over 100 mm would be 1e5 a side: they grow to fit 1024.
    const std::vector<NamedTree> nets = {twoPins("a", 0, 0, 100000, 0),
                                         twoPins("b", 0, 50, 100000, 50)};
    const WireDensity density = densityOf(nets, 1, 0.5);
    EXPECT_NEAR(density.binSize(), 100000.0 / double(WireDensity::kMaxBinsPerSide - 1), 1e-9);
    WireValues wire = modelWire();
    wire.coupling.density = &density;
    WireNetwork network;
    ASSERT_FALSE(buildWireNetwork(nets[0], wire, {}, network));
    const double bin = density.binSize();
    EXPECT_NEAR(network.total, 100000 * (0.05 + 0.2 * bin * 0.5 / (bin * bin)), 1e-3);
}

TEST(WireDensity, TreesPiledOnOneAnotherCountAtMostFourTracks) {
    // 100 nets on one wire: 990 um of others' wire in a 10 x 10 bin of 0.5
    // um tracks would be a use of 4.95.
    std::vector<NamedTree> nets;
    for (int k = 0; k < 100; ++k) nets.push_back(twoPins(std::to_string(k), 0, 1, 10, 1));
    nets.push_back(twoPins("corner", 10, 11, 10, 11));
    const WireDensity density = densityOf(nets, 10, 0.5);
    WireValues wire = modelWire();
    wire.coupling.density = &density;
    WireNetwork network;
    ASSERT_FALSE(buildWireNetwork(nets[0], wire, {}, network));
    EXPECT_NEAR(network.total, 10 * (0.05 + 0.2 * WireDensity::kMaxTrackUse), 1e-9);
}

TEST(WireNetwork, EachPinIsReachedWithItsCapacitance) {
    WireValues wire = WireValues::plain(1, 0.05, 1, 0.05);
    wire.pinCapacitance = 0.3;
    WireNetwork network;
    ASSERT_FALSE(buildWireNetwork(twoPins("a", 0, 0, 10, 0), wire, {}, network));
    EXPECT_NEAR(network.total, 10 * 0.05 + 2 * 0.3, 1e-12);
    EXPECT_NEAR(network.capacitance[1], 10 * 0.05 / 2 + 0.3, 1e-12);
}

}  // namespace
