#ifndef VELMORA_ROUTING_STEINER_TABLE_FORMAT_H_
#define VELMORA_ROUTING_STEINER_TABLE_FORMAT_H_

#include <cstdint>
#include <string_view>

/// The tables of optimal small-net topologies, as tools/generate_steiner_tables
/// writes them. All numbers are four bytes, least significant first.
///
///     magic, a byte MAXPINS, then for n = kFirstPins .. MAXPINS a block:
///         the size of its records
///         for every order of n rows (every rank, 0 .. n! - 1): the offset of
///             its record among the records, or kNoRecord where the order is
///             not the least of its images and is looked up through that one
///         the records: a byte with the number of trees, then the trees
///
/// A tree is a byte with its number of branch points b, their grid nodes
/// (a byte each), then the parents of nodes 1 .. n + b - 1, a half byte each,
/// two to a byte, low half first: nodes 0 .. n - 1 are the pins, pin c in
/// column c, and n .. n + b - 1 the branch points; node 0 is the root.
namespace steiner_table {
inline constexpr std::string_view kMagic = "VSTREES2";
inline constexpr unsigned kFirstPins = 4;
inline constexpr unsigned kMostPins = 9;
inline constexpr std::uint32_t kNoRecord = 0xffffffff;
}  // namespace steiner_table

#endif  // VELMORA_ROUTING_STEINER_TABLE_FORMAT_H_
