/*
 * Draws a tree file as an SVG on standard output, reading it twice through one descriptor. The
 * first pass, frame(), checks the trees and gathers the bounds and totals that must be known
 * before any shape is placed; the second draws. Each pass runs its own Selection, and both pick
 * the same nets because the choice depends only on the names and node counts in file order.
 * Failures in the first pass end the command before any picture text is written; later ones can
 * follow a partly written picture.
 */
#include "draw/draw_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>

#include "circuit_files.h"
#include "draw/svg_picture.h"
#include "support/failure.h"
#include "support/standard_output.h"
#include "tree/tree_figures.h"
#include "tree/tree_file_reader.h"

namespace {

// Which nets go into the picture: the chosen ones (all when none are), in
// file order, while they fit the limits.
class Selection {
  public:
    // A set, so a name given twice counts once.
    explicit Selection(const std::vector<std::string>& nets) : wanted_(nets.begin(), nets.end()) {}

    // Call it once for each net, in file order: it updates the counts, so its answer depends on
    // the calls before.
    bool takes(const std::string& name, std::size_t nodes) {
        if (!wanted_.empty()) {
            if (wanted_.count(name) == 0) return false;
            // Noted before the limits are tested, so that a chosen net left out for its size is
            // not reported as missing.
            found_.insert(name);
        }
        // Counts the nets asked for, whether they fit or not; nets outside the choice never get
        // here.
        ++total_;
        // A net that does not fit is left out; smaller ones after it still come.
        if (drawnNets_ + 1 > kMaxDrawnNets || drawnNodes_ + nodes > kMaxDrawnNodes) {
            ++leftOut_;
            // Three names are enough for the closing note, however many nets are left out.
            if (leftOutNames_.size() < 3) leftOutNames_.push_back(name);
            // Only a net chosen by name that exceeds the node limit by itself becomes an error;
            // others are merely left out.
            if (nodes > kMaxDrawnNodes && !wanted_.empty() && tooLarge_.empty()) tooLarge_ = name;
            return false;
        }
        ++drawnNets_;
        drawnNodes_ += nodes;
        return true;
    }

    /// A chosen name that no net has, if any.
    const std::string* missing() const {
        // Gives the first missing name in sorted order, not in the order given. With no names
        // chosen the loop does not run and nothing is missing.
        for (const auto& name : wanted_) {
            if (found_.count(name) == 0) return &name;
        }
        return nullptr;
    }

    std::size_t leftOut() const { return leftOut_; }
    std::size_t drawn() const { return drawnNets_; }
    std::size_t total() const { return total_; }
    const std::vector<std::string>& someLeftOut() const { return leftOutNames_; }
    /// A net chosen with --net that no picture can hold, if any.
    const std::string& tooLarge() const { return tooLarge_; }

  private:
    std::set<std::string> wanted_;
    std::set<std::string> found_;
    std::size_t drawnNets_ = 0;
    std::size_t drawnNodes_ = 0;
    std::size_t leftOut_ = 0;
    std::size_t total_ = 0;
    std::vector<std::string> leftOutNames_;
    std::string tooLarge_;
};

// The first pass: every line checked, the picture framed.
std::optional<ConversionFailure> frame(int fd, const std::string& path, PictureFrame& picture,
                                       Selection& selection, std::uint64_t& parentsElsewhere) {
    TreeFileReader reader(fd, path);
    if (auto failure = reader.readHeader(picture.circuitName)) return failure;
    std::string name;
    std::vector<TreeNode> nodes;
    std::uint64_t stray = 0;
    // The bounds start inside out, so that the first node drawn sets all four.
    picture.minX = picture.minY = std::numeric_limits<std::int64_t>::max();
    picture.maxX = picture.maxY = std::numeric_limits<std::int64_t>::min();
    TreeFigures figures;
    // The loop ends at the end of the file and on a read failure alike; reader.failure() below
    // tells them apart.
    while (reader.nextNet(name, nodes, stray)) {
        // Every tree must be one, drawn or not: a cycle would draw nonsense.
        if (const auto fault = measureTree(nodes, nullptr, figures)) {
            return reader.failureAt(fault->line, fault->reason);
        }
        // Nets not taken leave the bounds and sums alone, so the frame fits just what will be
        // drawn.
        if (!selection.takes(name, nodes.size())) continue;
        ++picture.nets;
        picture.nodes += nodes.size();
        for (const TreeNode& node : nodes) {
            // The comparison adds 0 or 1: sources and sinks count as pins, Steiner points do not.
            picture.pins += node.type != TreeNode::Type::steiner;
            picture.minX = std::min<std::int64_t>(picture.minX, node.x);
            picture.maxX = std::max<std::int64_t>(picture.maxX, node.x);
            picture.minY = std::min<std::int64_t>(picture.minY, node.y);
            picture.maxY = std::max<std::int64_t>(picture.maxY, node.y);
        }
        picture.wirelength += figures.wirelength;
        parentsElsewhere += figures.parentsElsewhere;
    }
    if (reader.failure()) return reader.failure();
    // With nothing drawn the bounds are still inside out, and subtracting them to get a width
    // would overflow.
    if (picture.nodes == 0) picture.minX = picture.minY = picture.maxX = picture.maxY = 0;
    if (const std::string* missing = selection.missing()) {
        return ConversionFailure{path, 0, "no net named '" + *missing + "'"};
    }
    if (!selection.tooLarge().empty()) {
        return ConversionFailure{path, 0,
                                 "net '" + selection.tooLarge() + "' has more than " +
                                     std::to_string(kMaxDrawnNodes) +
                                     " pins, more than a picture holds"};
    }
    // Includes nets left out by the limits, which lets the title say "2 of 5 nets".
    picture.totalNets = selection.total();
    return std::nullopt;
}

}  // namespace

DrawStatus drawCircuit(const std::string& circuitName, const std::vector<std::string>& nets,
                       const std::string& input) {
    // For "-" the code below works on a duplicate of standard input, so closing fd leaves the
    // original descriptor open.
    const std::string path = pathLabel(input.empty() ? treePathOf(circuitName) : input);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = input == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reportFailure({path, 0, std::strerror(errno)});
        return DrawStatus::failed;
    }
    struct stat status {};
    // Asked of the open descriptor rather than the path, so the answer holds for the very file
    // read below. A pipe could not be rewound for the second pass.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        reportFailure({path, 0, "not a regular file (--draw reads the tree file twice)"});
        return DrawStatus::failed;
    }
    PictureFrame picture;
    Selection selection(nets);
    std::uint64_t parentsElsewhere = 0;
    if (auto failure = frame(fd, path, picture, selection, parentsElsewhere)) {
        ::close(fd);
        reportFailure(*failure);
        return DrawStatus::failed;
    }

    // The second pass draws what the first one chose.
    TreeFileReader reader(fd, path);
    std::string ignored;
    // Both passes share the descriptor's offset, which the first one moved, so the rewind must
    // come before the header is read. That header was read without error once, hence the message.
    if (::lseek(fd, 0, SEEK_SET) != 0 || reader.readHeader(ignored)) {
        ::close(fd);
        reportFailure({path, 0, "the file changed while it was drawn"});
        return DrawStatus::failed;
    }
    OutputBuffer out(STDOUT_FILENO);
    // The constructor writes the SVG's opening, sized from `picture`, so the first pass must have
    // filled that in.
    SvgPicture svg(picture, out);
    // A fresh Selection, since the first one's counts have already used up the limits.
    Selection again(nets);
    std::string name;
    std::vector<TreeNode> nodes;
    std::uint64_t stray = 0;
    // Stops at the first output error, as when the reading end of a pipe is gone, rather than
    // drawing the rest for nobody.
    while (out.error() == 0 && reader.nextNet(name, nodes, stray)) {
        if (again.takes(name, nodes.size())) svg.drawNet(name, nodes);
    }
    // Writes the title and the closing tags, also when the loop stopped early.
    svg.finish();
    ::close(fd);
    if (!out.flush()) {
        noteStandardOutputFailure(out.error());
        return DrawStatus::failed;
    }
    if (reader.failure()) {  // the file changed between the passes
        reportFailure(*reader.failure());
        return DrawStatus::failed;
    }
    if (reader.sawRecords() && !reader.sawTree()) reportNote(path, "warning: no TREE record");
    if (selection.leftOut() > 0) {
        // Five nets left out read as "a, b, c, ...", three as "a, b, c".
        std::string names;
        for (const std::string& left : selection.someLeftOut()) {
            if (!names.empty()) names += ", ";
            names += left;
        }
        if (selection.leftOut() > selection.someLeftOut().size()) names += ", ...";
        reportNote(path, "drew " + std::to_string(selection.drawn()) + " of " +
                             std::to_string(selection.total()) + " nets; " +
                             std::to_string(selection.leftOut()) +
                             (selection.leftOut() == 1 ? " was" : " were") + " left out (" + names +
                             "): a picture holds at most " + std::to_string(kMaxDrawnNets) +
                             " nets and " + std::to_string(kMaxDrawnNodes) +
                             " pins; choose nets with --net NETNAME");
    }
    // Summed over the nets taken in the first pass only, so edges of nets left out are not
    // counted.
    if (parentsElsewhere > 0) {
        reportNote(path, std::to_string(parentsElsewhere) +
                             (parentsElsewhere == 1 ? " edge" : " edges") +
                             " to parents outside their net not drawn (velmora --check " +
                             circuitName + " says why)");
    }
    return DrawStatus::drawn;
}
