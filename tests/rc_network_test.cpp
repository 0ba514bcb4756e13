// The one Elmore delay of the RC networks velmora writes and reads, worked by
// hand on a tree and a mesh, and its range check.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "parasitics/rc_network.h"

namespace {

TEST(Elmore, OnATreeAndOnAMeshByHand) {
    // 0 -(2)- 1 -(3)- 2, and 1 -(1)- 3; 1 fF at every node, 0.5 more at 2.
    RcNetwork tree;
    tree.capacitance = {1, 1, 1, 1};
    tree.resistors = {{0, 1, 2}, {1, 2, 3}, {1, 3, 1}};
    ElmoreWork work;
    std::vector<double> delay;
    ASSERT_FALSE(elmoreDelays(tree, 0, {0, 0, 0.5, 0}, work, delay));
    // Below 1: 1 + 1.5 + 1 = 3.5 fF; ohm fF is 1e-3 ps.
    EXPECT_DOUBLE_EQ(delay[1], 2 * 3.5e-3);
    EXPECT_DOUBLE_EQ(delay[2], delay[1] + 3 * 1.5e-3);
    EXPECT_DOUBLE_EQ(delay[3], delay[1] + 1 * 1e-3);
    // A mesh: 2 is 3 ohm from 0 through 1 and through 3; the tie goes to the
    // lower node, 1, and 3 hangs from 0.
    RcNetwork mesh;
    mesh.capacitance = {0, 1, 1, 1};
    mesh.resistors = {{0, 1, 1}, {0, 3, 2}, {1, 2, 2}, {3, 2, 1}};
    ASSERT_FALSE(elmoreDelays(mesh, 0, {}, work, delay));
    EXPECT_DOUBLE_EQ(delay[2], 1 * 2e-3 + 2 * 1e-3);
    EXPECT_DOUBLE_EQ(delay[3], 2 * 1e-3);
    // A node the root does not reach has no delay.
    mesh.capacitance.push_back(1);
    ASSERT_FALSE(elmoreDelays(mesh, 0, {}, work, delay));
    EXPECT_TRUE(std::isnan(delay[4]));
}

TEST(Elmore, ADelayThatOverflowsIsAFailure) {
    RcNetwork network;
    network.capacitance = {0, 1e200};
    network.resistors = {{0, 1, 1e200}};
    ElmoreWork work;
    std::vector<double> delay;
    const auto fault = elmoreDelays(network, 0, {}, work, delay);
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("overflows"), std::string::npos) << *fault;
}

}  // namespace
