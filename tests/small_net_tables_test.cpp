// The tables of optimal small-net topologies: built in whole, the same as
// their generator writes, and refused when not well formed.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "routing/rank_order.h"
#include "routing/small_net_tables.h"
#include "routing/steiner_table_format.h"
#include "routing/steiner_table_writer.h"

namespace {

TEST(SmallNetTables, EveryOrderOfEverySizeHasWholeTrees) {
    const SmallNetTables& tables = SmallNetTables::builtIn();
    EXPECT_GE(tables.maxPins(), 8u);
    EXPECT_NO_THROW(tables.checkEveryOrder());
}

TEST(SmallNetTables, TheGeneratorWritesTheBuiltInTables) {
    // Sizes up to six take a fraction of a second; blocks do not depend on
    // the sizes after them, so they must be the built-in tables' first.
    const std::vector<std::uint8_t> made = steinerTableBytes(6, 2);
    const auto builtIn = SmallNetTables::builtInBytes();
    const std::size_t head = steiner_table::kMagic.size() + 1;
    ASSERT_GT(builtIn.size(), made.size());
    EXPECT_TRUE(std::equal(made.begin() + head, made.end(), builtIn.begin() + head));
    EXPECT_EQ(steinerTableBytes(5, 1), steinerTableBytes(5, 3)) << "threads changed the bytes";
}

TEST(SmallNetTables, RefusesWhatIsNotTables) {
    const std::vector<std::uint8_t> good = steinerTableBytes(5, 2);
    ASSERT_NO_THROW(SmallNetTables{good});
    std::vector<std::vector<std::uint8_t>> bad(5, good);
    bad[0].clear();
    bad[1][0] = 'X';                            // the magic
    bad[2].pop_back();                          // cut short
    bad[3].push_back(0);                        // bytes after the end
    bad[4][steiner_table::kMagic.size()] = 10;  // more pins than any table
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_THROW(SmallNetTables{bad[i]}, std::runtime_error) << "case " << i;
    }
    // An offset beyond the records: the first rank of the first block.
    std::vector<std::uint8_t> offset = good;
    const std::size_t firstIndex = steiner_table::kMagic.size() + 1 + 4;
    for (std::size_t b = 0; b < 4; ++b) offset[firstIndex + b] = 0x7f;
    EXPECT_THROW(SmallNetTables{offset}, std::runtime_error);
}

TEST(RankOrder, RanksAndSymmetriesRoundTrip) {
    for (std::uint32_t rank = 0; rank < 720; ++rank) {
        const RankOrder order = orderOfRank(6, rank);
        ASSERT_EQ(lexicographicRank(order), rank);
        for (unsigned s = 0; s < kSymmetries; ++s) {
            const RankOrder image = transformOrder(order, s);
            for (unsigned c = 0; c < 6; ++c) {
                const GridNode node = gridNode(c, order.rows[c]);
                const GridNode moved = transformNode(node, 6, s);
                ASSERT_EQ(image.rows[columnOf(moved)], rowOf(moved));
                ASSERT_EQ(untransformNode(moved, 6, s), node);
            }
        }
        const auto [least, symmetry] = canonicalRank(order);
        EXPECT_LE(least, rank);
        EXPECT_EQ(lexicographicRank(transformOrder(order, symmetry)), least);
    }
}

}  // namespace
