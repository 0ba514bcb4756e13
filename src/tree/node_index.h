#ifndef VELMORA_TREE_NODE_INDEX_H_
#define VELMORA_TREE_NODE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tree/tree_file_reader.h"

/// A tree's nodes by their numbers, sorted once, so that each node's parent
/// is found by search. Kept from net to net, it reuses its room.
class NodeIndex {
  public:
    static constexpr std::size_t kAbsent = SIZE_MAX;

    void build(const std::vector<TreeNode>& nodes);

    /// The place in the tree of the node numbered `number`, or kAbsent.
    std::size_t find(std::int32_t number) const;

    /// Of the first two nodes that share a number, the later one's place;
    /// kAbsent when every number is one node's.
    std::size_t repeated() const;

  private:
    std::vector<std::pair<std::int32_t, std::size_t>> sorted_;
};

#endif  // VELMORA_TREE_NODE_INDEX_H_
