#ifndef VELMORA_ROUTING_RANK_ORDER_H_
#define VELMORA_ROUTING_RANK_ORDER_H_

#include <array>
#include <cstdint>
#include <utility>

#include "routing/optimal_topologies.h"

/// The order of a small net's pins on its rank grid: `rows[c]` is the row of
/// the pin in column c, for columns 0 .. n-1 (n at most 9).
struct RankOrder {
    unsigned n = 0;
    std::array<std::uint8_t, 9> rows{};
};

/// The eight symmetries of the square, as bits applied in this order: swap
/// columns and rows, then reverse the columns, then reverse the rows.
inline constexpr unsigned kSwap = 1;
inline constexpr unsigned kFlipColumns = 2;
inline constexpr unsigned kFlipRows = 4;
inline constexpr unsigned kSymmetries = 8;

inline GridNode transformNode(GridNode node, unsigned n, unsigned symmetry) {
    unsigned c = columnOf(node);
    unsigned r = rowOf(node);
    if (symmetry & kSwap) std::swap(c, r);
    if (symmetry & kFlipColumns) c = n - 1 - c;
    if (symmetry & kFlipRows) r = n - 1 - r;
    return gridNode(c, r);
}

inline GridNode untransformNode(GridNode node, unsigned n, unsigned symmetry) {
    unsigned c = columnOf(node);
    unsigned r = rowOf(node);
    if (symmetry & kFlipRows) r = n - 1 - r;
    if (symmetry & kFlipColumns) c = n - 1 - c;
    if (symmetry & kSwap) std::swap(c, r);
    return gridNode(c, r);
}

inline RankOrder transformOrder(const RankOrder& order, unsigned symmetry) {
    RankOrder out{order.n, {}};
    for (unsigned c = 0; c < order.n; ++c) {
        const GridNode node = transformNode(gridNode(c, order.rows[c]), order.n, symmetry);
        out.rows[columnOf(node)] = static_cast<std::uint8_t>(rowOf(node));
    }
    return out;
}

/// The order's place among all orders of n pins in lexicographic order.
inline std::uint32_t lexicographicRank(const RankOrder& order) {
    std::uint32_t rank = 0;
    for (unsigned i = 0; i < order.n; ++i) {
        unsigned smaller = 0;
        for (unsigned j = i + 1; j < order.n; ++j) smaller += order.rows[j] < order.rows[i];
        rank = rank * (order.n - i) + smaller;
    }
    return rank;
}

/// n!, the number of orders of n pins (n at most 12).
inline constexpr std::uint32_t factorial(unsigned n) {
    std::uint32_t f = 1;
    for (unsigned i = 2; i <= n; ++i) f *= i;
    return f;
}

/// The order of lexicographic place `rank` among the orders of n pins.
inline RankOrder orderOfRank(unsigned n, std::uint32_t rank) {
    std::array<std::uint8_t, 9> left{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::uint32_t orders = factorial(n > 0 ? n - 1 : 0);  // of the pins after each
    RankOrder order{n, {}};
    for (unsigned i = 0; i < n; ++i) {
        const std::uint32_t at = rank / orders;
        rank %= orders;
        order.rows[i] = left[at];
        for (unsigned j = at; j + 1 < n - i; ++j) left[j] = left[j + 1];
        if (i + 1 < n) orders /= n - 1 - i;
    }
    return order;
}

/// The least rank among the order's eight images, and a symmetry that gives it.
inline std::pair<std::uint32_t, unsigned> canonicalRank(const RankOrder& order) {
    std::pair<std::uint32_t, unsigned> best{lexicographicRank(order), 0};
    for (unsigned s = 1; s < kSymmetries; ++s) {
        const std::uint32_t rank = lexicographicRank(transformOrder(order, s));
        if (rank < best.first) best = {rank, s};
    }
    return best;
}

#endif  // VELMORA_ROUTING_RANK_ORDER_H_
