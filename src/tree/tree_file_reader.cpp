/*
 * Reads a tree file strictly, line by line, and hands out one tree per call. readHeader must come
 * first, since nextNet accepts none of the header's text lines. All reading passes through
 * nextLine, which keeps the current line number for messages. Each fault goes through fail, which
 * keeps the first one; a false result from nextNet therefore means the end of the file or a
 * failure, and failure() tells which.
 */
#include "tree/tree_file_reader.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "tree/tree_file.h"

namespace {

// The whole text must be the number: from_chars takes no plus sign or leading space and reports
// values beyond 32 bits, and the other tests refuse trailing characters, "-0" and forms such as
// "007".
bool parseNumber(std::string_view text, std::int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() &&
           !(text.size() > 1 && text[0] == '0') && text != "-0";
}

}  // namespace

TreeFileReader::TreeFileReader(int fd, std::string path)
    : lines_(fd, InputStream::namedGzip(path), kMaxLineBytes), path_(std::move(path)) {}

// Returns false so that callers can record a fault and leave in one statement.
bool TreeFileReader::fail(const std::string& reason) {
    if (!failure_) failure_ = Failure{path_, line_, reason};
    return false;
}

bool TreeFileReader::nextLine(std::string& line) {
    std::string_view text;
    switch (lines_.next(text)) {
        case BlockLines::Result::line:
            line_ = lines_.lines();
            line.assign(text);
            return true;
        case BlockLines::Result::end:
            line.clear();
            return false;
        case BlockLines::Result::tooLong:
            line_ = lines_.lines();
            return fail("line too long (over " + std::to_string(kMaxLineBytes) + " bytes)");
        case BlockLines::Result::failed:
            line_ = 0;
            return fail(lines_.failure());
    }
    return false;
}

std::optional<Failure> TreeFileReader::readHeader(std::string& circuitName) {
    std::string line;
    if (!nextLine(line) || line.rfind(tree_file::kCircuit, 0) != 0) {
        // A read failure or an overlong line is already recorded and is returned in place of this
        // message.
        if (!failure_) fail("not a tree file: the first line must be 'Circuit<TAB>NAME'");
        return failure_;
    }
    circuitName = line.substr(std::string_view(tree_file::kCircuit).size());
    if (!nextLine(line) || line != tree_file::kColumns) {
        if (!failure_) fail("not a tree file: the second line must be the column header");
        return failure_;
    }
    if (!nextLine(line) || !line.empty()) {
        if (!failure_) fail("not a tree file: the third line must be empty");
        return failure_;
    }
    return std::nullopt;
}

bool TreeFileReader::parsePin(const std::string& line, TreeNode& node) {
    std::string_view fields[6];
    std::size_t count = 0;
    std::string_view rest(line);
    for (; count < 6; ++count) {
        const auto tab = rest.find('\t');
        fields[count] = rest.substr(0, tab);
        if (tab == std::string_view::npos) {
            // The break skips the loop's own increment, so the last field is counted here: a line
            // with four tabs ends with count 5 and is refused.
            ++count;
            rest = {};
            break;
        }
        rest.remove_prefix(tab + 1);
    }
    // After six fields `rest` holds what follows a sixth tab, so text there is refused as a
    // seventh field. The literal is compared without its tab.
    if (count != 6 || !rest.empty() || fields[0] != std::string_view(tree_file::kPin, 3)) {
        return fail("a Pin line needs six tab-separated fields: Pin ID TYPE X Y PARENT");
    }
    if (fields[2] == tree_file::kSource) {
        node.type = TreeNode::Type::source;
    } else if (fields[2] == tree_file::kSink) {
        node.type = TreeNode::Type::sink;
    } else if (fields[2] == tree_file::kSteiner) {
        node.type = TreeNode::Type::steiner;
    } else {
        return fail("unknown pin type '" + std::string(fields[2]) + "'");
    }
    if (!parseNumber(fields[1], node.number) || !parseNumber(fields[3], node.x) ||
        !parseNumber(fields[4], node.y) || !parseNumber(fields[5], node.parent)) {
        return fail("a pin's number, coordinates and parent must be 32-bit whole numbers");
    }
    return true;
}

bool TreeFileReader::nextNet(std::string& name, std::vector<TreeNode>& nodes,
                             std::uint64_t& strayPins) {
    nodes.clear();
    std::string line;
    // The conversion writes a star for any net file: a TREE line may also be
    // ended by the next TREE line or the end of the file (a NET without
    // ENDNET), and Pin and ENDTREE lines may stand outside trees.
    if (pendingTree_) {
        // The previous call already consumed this TREE line, so its name is taken from here and no
        // line is read.
        name = std::move(*pendingTree_);
        pendingTree_.reset();
    } else {
        for (;;) {
            if (!nextLine(line)) return false;
            if (!line.empty()) records_ = true;
            if (line.rfind(tree_file::kTree, 0) == 0) break;
            if (line.empty() || line == tree_file::kEndTree) continue;
            if (line.rfind(tree_file::kPin, 0) != 0) {
                return fail("expected a TREE, Pin or ENDTREE line");
            }
            TreeNode node;
            // A stray pin is parsed in full although its node is dropped, so a malformed one still
            // stops the reading.
            if (!parsePin(line, node)) return false;
            ++strayPins;
        }
        name = line.substr(std::string_view(tree_file::kTree).size());
    }
    sawTree_ = true;
    for (;;) {
        // The end of the file closes an open tree, which is returned even if it has no nodes; only
        // a failure gives false here.
        if (!nextLine(line)) return !failure_;
        if (line == tree_file::kEndTree) return true;
        if (line.rfind(tree_file::kTree, 0) == 0) {
            pendingTree_ = line.substr(std::string_view(tree_file::kTree).size());
            return true;
        }
        if (line.empty()) return fail("empty line inside a tree");
        TreeNode node;
        if (!parsePin(line, node)) return false;
        node.line = line_;
        nodes.push_back(node);
    }
}
