#ifndef VELMORA_TREE_TOPOLOGY_CONVERSION_H_
#define VELMORA_TREE_TOPOLOGY_CONVERSION_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "routing/spanning_tree.h"
#include "routing/topology.h"
#include "support/failure.h"
#include "tree/net_to_tree.h"

/// The most pins a net may have under a topology other than the star: its
/// pins must be held while its tree is built, and the sparse spanning tree
/// numbers them in 24 bits.
inline constexpr std::size_t kMaxTopologyNetPins = kMaxSparsePoints;

/// Converts the net file open at `netFd` into tree text written to `tree`,
/// like the star conversion but with every net's tree built by `topology`:
/// real pins keep their numbers, types, coordinates and order, only their
/// parents change, and branch points follow a net's pins. Branch point j (from
/// 0) of a net whose first pin is number F is numbered -(F + j).
///
/// The nets must be well formed: the first structural fault that --check
/// reports stops the run, as does a net over kMaxTopologyNetPins pins. With
/// `jobs` > 1 the file is cut into chunks of whole nets (before NET lines,
/// where the checks start afresh), which `jobs` threads parse, build and
/// format side by side, written in file order; the same bytes and the same
/// first fault as one thread. A failed write is named by the tree's path.
/// Throws std::bad_alloc when memory runs out.
///
/// `blockBytes`, if not 0, is the size of the blocks read (and of the chunks,
/// with several jobs) in place of the defaults: for tests, which make many
/// blocks of a small file.
std::optional<Failure> convertWithTopology(int netFd, const std::string& netPath,
                                           std::string_view circuitName, const TreeOutput& tree,
                                           PinCounters& counters, const Topology& topology,
                                           unsigned jobs,
                                           std::size_t maxNetPins = kMaxTopologyNetPins,
                                           std::size_t blockBytes = 0,
                                           NetFileContent* content = nullptr);

#endif  // VELMORA_TREE_TOPOLOGY_CONVERSION_H_
