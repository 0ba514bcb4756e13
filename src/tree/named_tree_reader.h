#ifndef VELMORA_TREE_NAMED_TREE_READER_H_
#define VELMORA_TREE_NAMED_TREE_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/line_reader.h"
#include "support/failure.h"
#include "tree/tree_file_reader.h"

/// One net with its tree and its pins' names.
struct NamedTree {
    std::string name;
    std::vector<TreeNode> nodes;        ///< as the tree file lists them
    std::vector<std::string> pinNames;  ///< of the nodes that are pins, in order
    std::vector<std::size_t> pinNodes;  ///< the index in `nodes` of each named pin
};

/// Reads a net file and the tree file converted from it side by side, one net
/// at a time, in bounded memory: the i-th pin line of the net file is the
/// tree's pin i. A pair that does not match (another net file, pins outside
/// nets, a tree edited since) is a failure that names both files.
class NamedTreeReader {
  public:
    NamedTreeReader(int netFd, std::string netPath, int treeFd, std::string treePath);

    /// Reads the tree file's header.
    std::optional<Failure> readHeader(std::string& circuitName) {
        return tree_.readHeader(circuitName);
    }

    /// The next net into `net`; false at the end or on a failure.
    bool next(NamedTree& net);

    const std::optional<Failure>& failure() const { return failure_; }

  private:
    bool nextNetLine(const char*& line);
    bool mismatch(const std::string& what);
    bool readNetRecord(std::string& name, std::vector<std::string>& pins,
                       std::vector<bool>& sources);

    LineReader net_;
    std::string netPath_;
    TreeFileReader tree_;
    std::string treePath_;
    std::string_view run_;  // lines of the net file not yet taken
    std::uint64_t netLine_ = 0;
    std::optional<Failure> failure_;
    std::vector<bool> sources_;  // of the net being read: whether each pin is a Source
};

#endif  // VELMORA_TREE_NAMED_TREE_READER_H_
