#ifndef VELMORA_TREE_TREE_CONVERSION_H_
#define VELMORA_TREE_TREE_CONVERSION_H_

#include <optional>
#include <string>
#include <string_view>

#include "routing/topology.h"
#include "support/failure.h"
#include "tree/net_to_tree.h"

/// Converts the net file open at `netFd` (named `netPath` in messages) into
/// tree text written to `treeFd` (named `treePath`): stars on `jobs` threads,
/// or the trees that `topology` names. Numbers pins with `counters`. Returns
/// the first failure; the caller commits or discards the tree file. With
/// `content`, notes whether the net file held text and a NET record.
std::optional<Failure> convertNetFile(int netFd, const std::string& netPath, int treeFd,
                                      const std::string& treePath, std::string_view circuitName,
                                      unsigned jobs, const Topology& topology,
                                      PinCounters& counters, NetFileContent* content = nullptr);

#endif  // VELMORA_TREE_TREE_CONVERSION_H_
