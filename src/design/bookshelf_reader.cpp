/*
 * Turns a Bookshelf placement into nets whose pins have absolute positions. The .aux file yields
 * three paths, and the files are then read in a fixed order, nodes, placement, nets, because each
 * step looks up what the earlier ones stored. The number that names_ gives a node is also its
 * index in nodes_, so the two must grow together. Nets are streamed to the writer as they are
 * read, while the nodes stay in memory. A fault throws DesignError and ends the import.
 */
#include "design/bookshelf_reader.h"

#include <optional>
#include <vector>

#include "design/design_file.h"
#include "design/design_number.h"
#include "design/name_table.h"
#include "design/net_coordinate_writer.h"
#include "design/orientation.h"
#include "design/token_reader.h"

namespace {

// A node as the .nodes and .pl files give it. Width and height are those before turning, while
// lowerLeft is the corner of the box after turning; pin() relies on this difference.
struct Node {
    std::int64_t width = 0;  // in 10^-6 units, as are all below
    std::int64_t height = 0;
    DesignPoint lowerLeft;
    Orientation orientation = Orientation::N;
    bool placed = false;
};

// A Bookshelf file read line by line: `words` holds the words of one line.
class BookshelfFile {
  public:
    explicit BookshelfFile(const std::string& path)
        : file_(path), in_(file_.fd(), path, /*lineEnds=*/true) {}

    /// The next line that holds words, without its header and comments.
    bool nextLine() {
        // Loops past blank lines and the header. With line ends switched on, the reader delivers
        // "\n" as a word of its own, and an empty word means the end of the file.
        for (;;) {
            words_.clear();
            for (std::string_view word = in_.next(); word != "\n"; word = in_.next()) {
                if (word.empty()) return false;
                // Taken with the first word of the line, so that a fault found later names the
                // line on which the words stand.
                if (words_.empty()) line_ = in_.line();
                words_.emplace_back(word);
            }
            if (words_.empty()) continue;
            // Looked for on the first line with words and nowhere else: further down, a line that
            // starts with "UCLA" is data, for instance a node of that name.
            if (!sawHeader_ && words_[0] == "UCLA") {  // "UCLA nodes 1.0"
                sawHeader_ = true;
                continue;
            }
            sawHeader_ = true;
            return true;
        }
    }

    const std::vector<std::string>& words() const { return words_; }

    // Reports the last line that held words; this still works after the end of the file, since
    // line_ keeps its value when nextLine() returns false.
    [[noreturn]] void fail(std::string reason) const {
        throw DesignError({in_.path(), line_, std::move(reason)});
    }

    std::uint64_t line() const { return line_; }

    // Reads word `index`, counted from 0, in 10^-6 units; word 0 is normally the name, so values
    // start at 1. A missing word and a malformed one give different messages.
    std::int64_t number(std::size_t index, std::string_view what) const {
        if (index >= words_.size()) fail(std::string(what) + " is missing");
        const auto value = parseMicro(words_[index]);
        if (!value) fail("'" + words_[index] + "' is not a number (" + std::string(what) + ")");
        return *value;
    }

    /// "Key : value" lines of the header part.
    bool isCount() const {
        return words_.size() >= 2 && words_[1] == ":" &&
               (words_[0] == "NumNodes" || words_[0] == "NumTerminals" || words_[0] == "NumNets" ||
                words_[0] == "NumPins");
    }

  private:
    // Must be declared before in_: members are initialised in this order, and in_ is built from
    // this file's descriptor.
    DesignFile file_;
    TokenReader in_;
    std::vector<std::string> words_;
    std::uint64_t line_ = 0;
    bool sawHeader_ = false;
};

class BookshelfReader {
  public:
    explicit BookshelfReader(NetFileWriter& writer) : writer_(writer) {}

    void run(const std::string& auxPath) {
        std::string nodes, nets, placement;
        {
            BookshelfFile aux(auxPath);
            const auto slash = auxPath.rfind('/');
            // Keeps the slash, so that a name can be appended directly: "a/b.aux" gives "a/", and
            // a path without a slash gives an empty folder.
            const std::string folder =
                slash == std::string::npos ? "" : auxPath.substr(0, slash + 1);
            while (aux.nextLine()) {
                const std::string& first = aux.words().front();
                if (keywordIs(first, "VERSION") || keywordIs(first, "DESIGN") ||
                    keywordIs(first, "DIVIDERCHAR") || keywordIs(first, "BUSBITCHARS")) {
                    aux.fail("'" + first +
                             "': this looks like a DEF file, not a Bookshelf .aux (read it with "
                             "--from-def)");
                }
                // All words of the line are tried by extension, so a leading keyword and its colon
                // need no handling of their own: they match no slot.
                for (const std::string& word : aux.words()) {
                    const auto dot = word.rfind('.');
                    const std::string extension = dot == std::string::npos ? "" : word.substr(dot);
                    std::string* slot = extension == ".nodes"  ? &nodes
                                        : extension == ".nets" ? &nets
                                        : extension == ".pl"   ? &placement
                                                               : nullptr;
                    // The first file of each kind wins. An absolute name is used as it is, and
                    // others are taken relative to the .aux file's folder.
                    if (slot != nullptr && slot->empty())
                        *slot = word.front() == '/' ? word : folder + word;
                }
            }
            if (nodes.empty() || nets.empty() || placement.empty()) {
                throw DesignError({auxPath, 0,
                                   "names no " +
                                       std::string(nodes.empty()  ? ".nodes"
                                                   : nets.empty() ? ".nets"
                                                                  : ".pl") +
                                       " file"});
            }
        }
        readNodes(nodes);
        readPlacement(placement);
        readNets(nets);
    }

  private:
    void readNodes(const std::string& path) {
        BookshelfFile in(path);
        while (in.nextLine()) {
            if (in.isCount()) continue;
            const auto& words = in.words();
            Node node;
            node.width = in.number(1, "the node's width");
            node.height = in.number(2, "the node's height");
            if (auto fault = nameFault(words[0], "node")) in.fail(*fault);
            // Adding a name that is already there gives kAbsent. Otherwise the push_back below
            // must follow, or the numbers would no longer match the indexes in nodes_.
            if (names_.add(words[0]) == NameTable::kAbsent)
                in.fail("node " + words[0] + " is defined twice");
            nodes_.push_back(node);
        }
    }

    void readPlacement(const std::string& path) {
        BookshelfFile in(path);
        std::uint64_t withoutOrientation = 0;
        std::uint64_t firstWithoutOrientation = 0;
        while (in.nextLine()) {
            const auto& words = in.words();
            const std::uint32_t number = names_.find(words[0]);
            if (number == NameTable::kAbsent)
                in.fail("unknown node " + words[0] + " (not in the .nodes file)");
            Node& node = nodes_[number];
            node.lowerLeft = {in.number(1, "the node's x"), in.number(2, "the node's y")};
            // Set back to N because a node may be listed twice: the later line wins, and without
            // an orientation it must not keep the one from the earlier line.
            node.orientation = Orientation::N;
            // "a1 10 20 : FS" has five words, with the colon at index 3 and the orientation at
            // index 4.
            if (words.size() >= 5 && words[3] == ":") {
                const auto o = parseOrientation(words[4]);
                if (!o) in.fail(quoted(words[4]) + " is not an orientation");
                node.orientation = *o;
            } else if (withoutOrientation++ == 0) {
                firstWithoutOrientation = in.line();
            }
            node.placed = true;
        }
        // Older files leave the orientation out: N, but not in silence.
        if (withoutOrientation != 0) {
            writer_.warn({path, firstWithoutOrientation,
                          std::to_string(withoutOrientation) +
                              (withoutOrientation == 1 ? " line has" : " lines have") +
                              " no ': ORIENT', read as N (the first is this one)"});
        }
    }

    void readNets(const std::string& path) {
        BookshelfFile in(path);
        std::uint64_t netNumber = 0;
        std::uint64_t pinsLeft = 0;
        bool inNet = false;
        while (in.nextLine()) {
            const auto& words = in.words();
            // No pins due means that a net header or a count line must come next.
            if (pinsLeft == 0) {
                if (in.isCount()) continue;
                if (words[0] != "NetDegree" || words.size() < 3 || words[1] != ":") {
                    in.fail("'NetDegree : N [NAME]' expected");
                }
                const auto degree = parseWhole(words[2]);
                if (!degree || *degree < 0) in.fail(quoted(words[2]) + " is not a pin count");
                // A net is closed when the next header arrives, or after the loop for the last
                // one. A net of degree 0 is therefore still begun and ended, without pins.
                if (inNet) writer_.endNet();
                if (words.size() >= 4) {
                    if (auto fault = nameFault(words[3], "net")) in.fail(*fault);
                }
                // Named nets count too, so a third net without a name becomes "net2", whatever the
                // first two are called.
                writer_.beginNet(words.size() >= 4 ? words[3] : "net" + std::to_string(netNumber));
                ++netNumber;
                inNet = true;
                pinsLeft = static_cast<std::uint64_t>(*degree);
                continue;
            }
            // While pins are due, a line is a pin whatever its first word. A degree that is too
            // high thus makes the next 'NetDegree' line fail as an unknown node, unless a node has
            // that name.
            pin(in);
            --pinsLeft;
        }
        if (pinsLeft != 0)
            in.fail("file ends inside a net (" + std::to_string(pinsLeft) + " pins missing)");
        if (inNet) writer_.endNet();
    }

    // "NODE DIRECTION [: XOFFSET YOFFSET]", the offset from the node's centre.
    void pin(const BookshelfFile& in) {
        const auto& words = in.words();
        const std::uint32_t number = names_.find(words[0]);
        if (number == NameTable::kAbsent)
            in.fail("unknown node " + words[0] + " (not in the .nodes file)");
        const Node& node = nodes_[number];
        if (!node.placed) in.fail("node " + words[0] + " is not placed (not in the .pl file)");
        // Searched for, because the direction may be absent: in "a1 : 0 0" the colon is word 1, in
        // "a1 O : 0 0" it is word 2. Without a colon the offset stays zero and the pin sits at the
        // node's centre.
        std::size_t colon = 1;
        while (colon < words.size() && words[colon] != ":") ++colon;
        // The test on colon comes first and also guards words[1]: on a line of one word, colon
        // stays 1.
        const bool driver = colon > 1 && words[1] == "O";
        DesignPoint offset;
        if (colon < words.size())
            offset = {in.number(colon + 1, "the pin's x offset"),
                      in.number(colon + 2, "the pin's y offset")};
        // After a quarter turn the node's height lies along x, so the half box that leads from
        // corner to centre must use the other side.
        const bool swap = swapsAxes(node.orientation);
        const DesignPoint turned = turnAboutOrigin(node.orientation, offset);
        // Twice the position: twice the lower-left corner, plus the placed box, plus twice the
        // offset.
        const __int128 x = 2 * __int128{node.lowerLeft.x} + (swap ? node.height : node.width) +
                           2 * __int128{turned.x};
        const __int128 y = 2 * __int128{node.lowerLeft.y} + (swap ? node.width : node.height) +
                           2 * __int128{turned.y};
        // Dividing by 2 * kMicro undoes both the doubling and the 10^-6 unit. In plain units, a
        // corner at 10, width 4 and offset 1 give 20 + 4 + 2 = 26, and half of that is 13 = 10 + 2
        // + 1. Doubling keeps the centre of an odd width whole.
        const auto treeX = treeCoordinate(x, 2 * kMicro);
        const auto treeY = treeCoordinate(y, 2 * kMicro);
        if (!treeX || !treeY)
            in.fail("pin of node " + words[0] +
                    " lies beyond what the tree file can hold (over 214748.3647 from the origin)");
        writer_.addPin(words[0], "", *treeX, *treeY, driver);
    }

    NetFileWriter& writer_;
    NameTable names_;
    std::vector<Node> nodes_;
};

}  // namespace

void readBookshelf(const std::string& auxPath, NetFileWriter& writer) {
    BookshelfReader(writer).run(auxPath);
}
