/*
 * Sorts (number, place) pairs once in build, so that find and repeated answer from the nodes last
 * built.
 */
#include "tree/node_index.h"

#include <algorithm>

void NodeIndex::build(const std::vector<TreeNode>& nodes) {
    sorted_.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) sorted_[i] = {nodes[i].number, i};
    std::sort(sorted_.begin(), sorted_.end());
}

std::size_t NodeIndex::find(std::int32_t number) const {
    // Place 0 sorts lowest, so a shared number yields its earliest node.
    const auto found =
        std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(number, std::size_t{0}));
    return found != sorted_.end() && found->first == number ? found->second : kAbsent;
}

std::size_t NodeIndex::repeated() const {
    // Sorting puts equal numbers side by side: 5, 3, 5 becomes (3,1), (5,0), (5,2), giving 2.
    for (std::size_t k = 1; k < sorted_.size(); ++k) {
        if (sorted_[k].first == sorted_[k - 1].first) {
            return std::max(sorted_[k].second, sorted_[k - 1].second);
        }
    }
    return kAbsent;
}
