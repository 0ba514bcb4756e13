#ifndef VELMORA_TREE_TREE_FILE_READER_H_
#define VELMORA_TREE_TREE_FILE_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/block_lines.h"
#include "support/failure.h"
#include "support/input_stream.h"

/// One node of a tree-file line "Pin ID TYPE X Y PARENT".
struct TreeNode {
    enum class Type : std::uint8_t { source, sink, steiner };
    std::int32_t number = 0;
    Type type = Type::sink;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t parent = 0;
    std::uint64_t line = 0;  ///< in the tree file, for messages
};

/// Reads a tree file in the format the conversion writes, one net at a time,
/// in bounded memory: lines are read in blocks, a line over kMaxLineBytes is
/// an error, and only the current net's nodes are held.
class TreeFileReader {
  public:
    /// Room for every line the conversion writes: a TREE line holds a net
    /// name of up to 1 MiB.
    static constexpr std::size_t kMaxLineBytes = (std::size_t{1} << 20) + 16;

    TreeFileReader(int fd, std::string path);

    /// Reads the header ("Circuit NAME", the column line, an empty line).
    std::optional<Failure> readHeader(std::string& circuitName);

    /// Reads the next tree into `name` and `nodes`: from a TREE line to
    /// ENDTREE, the next TREE line or the end of the file. Pin lines outside
    /// trees (the star's pins outside nets) are counted in `strayPins` and
    /// skipped, as are ENDTREE lines there. Returns false at the end of the
    /// file or on a failure.
    bool nextNet(std::string& name, std::vector<TreeNode>& nodes, std::uint64_t& strayPins);

    /// A failure at `line` of this file, for faults found in a whole tree.
    Failure failureAt(std::uint64_t line, std::string reason) const {
        return {path_, line, std::move(reason)};
    }

    /// Whether a line after the header was read, and whether a TREE record
    /// was: records but no tree mean a net file without NET records.
    bool sawRecords() const { return records_; }
    bool sawTree() const { return sawTree_; }

    /// Why reading stopped early, if it did.
    const std::optional<Failure>& failure() const { return failure_; }

  private:
    bool nextLine(std::string& line);
    bool fail(const std::string& reason);
    bool parsePin(const std::string& line, TreeNode& node);

    BlockLines lines_;
    std::string path_;
    std::uint64_t line_ = 0;
    std::optional<Failure> failure_;
    std::optional<std::string> pendingTree_;
    bool records_ = false;
    bool sawTree_ = false;  // a TREE line that ended the tree before it
};

#endif  // VELMORA_TREE_TREE_FILE_READER_H_
