/*
 * Draws the nets of a tree file as an SVG on standard output, in two passes over one open
 * descriptor. The first pass, frame(), checks every tree, counts the nets and finds the bounds of
 * the picture; the second draws the nets that the Selection lets through. The Selection carries
 * its counts from one pass to the other, and its decide() has to run between them, as it sets the
 * stride that takes() goes by. Notes about nets or edges left out come last, once the picture is
 * written.
 */
#include "commands/draw_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "draw/svg_picture.h"
#include "net/net_file.h"
#include "support/circuit_files.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/net_filter.h"
#include "support/standard_output.h"
#include "tree/tree_figures.h"
#include "tree/tree_file_reader.h"

namespace {

// Which nets go into the picture: the chosen ones (all when none are), and of
// those, when they are more than a picture holds, every K-th in file order,
// so that a whole chip is drawn evenly, not its first nets only. The first
// pass counts (`count`), the second draws (`takes`).
class Selection {
  public:
    Selection(const std::vector<std::string>& nets,
              const std::optional<std::array<std::int64_t, 4>>& window)
        : nets_(nets), chosen_(nets), window_(window) {}

    /// First pass: whether the net may be drawn at all.
    bool count(const std::string& name, const std::vector<TreeNode>& tree) {
        const std::size_t nodes = tree.size();
        // The name is tested before the window because this call is how chosen_ learns which names
        // occur, and missing() asks it afterwards. A chosen net that lies outside the window is
        // therefore not reported as missing.
        if (!nets_.empty() && !chosen_.takes(name)) return false;
        // The counts narrow step by step: total_ holds nets that pass the choice of names,
        // crossing_ those of them that meet the window, and candidates_ those that also fit into a
        // picture.
        ++total_;
        if (!crossesWindow(tree)) return false;
        ++crossing_;
        if (nodes > kMaxDrawnNodes) {  // no picture holds it
            // At most three names are kept for the messages, while tooLarge_ goes on counting.
            if (tooLargeNames_.size() < 3) tooLargeNames_.push_back(name);
            ++tooLarge_;
            return false;
        }
        ++candidates_;
        candidateNodes_ += nodes;
        return true;
    }

    /// Between the passes: every how many candidates one is drawn.
    void decide() {
        // Both divisions round up and the larger result wins, so that neither limit is exceeded on
        // average. Were the limit 1000 nets, 2500 candidates would give (2500 + 999) / 1000 = 3,
        // every third net. The 1 in the list covers a file without candidates: a stride of 0 would
        // make takes() and drawnNodesAbout() divide by zero.
        stride_ =
            std::max<std::uint64_t>({1, (candidates_ + kMaxDrawnNets - 1) / kMaxDrawnNets,
                                     (candidateNodes_ + kMaxDrawnNodes - 1) / kMaxDrawnNodes});
    }

    /// Second pass: whether the net is drawn.
    bool takes(const std::string& name, const std::vector<TreeNode>& tree) {
        const std::size_t nodes = tree.size();
        // These three tests must match those in count(), so that seen_ numbers the same candidates
        // that the stride was computed from.
        if (!wanted(name)) return false;
        if (!crossesWindow(tree)) return false;
        if (nodes > kMaxDrawnNodes) return false;
        // seen_ advances for skipped candidates too: with a stride of 3, candidates 0, 3 and 6 are
        // taken. Call takes() exactly once a net, in file order, or the choice shifts.
        if (seen_++ % stride_ != 0) return false;
        // Evenly chosen nets may still hold more pins than a picture does.
        if (drawnNets_ + 1 > kMaxDrawnNets || drawnNodes_ + nodes > kMaxDrawnNodes) return false;
        // Only nets really drawn are added up. One that would have gone over a limit leaves the
        // sums alone, so a smaller net later on may still fit.
        ++drawnNets_;
        drawnNodes_ += nodes;
        return true;
    }

    /// A chosen name that no net has, if any.
    std::optional<std::string> missing() const { return chosen_.firstUnseen(); }

    std::uint64_t total() const { return total_; }
    /// Those in the window (all, without one).
    std::uint64_t crossing() const { return crossing_; }
    std::uint64_t drawn() const { return drawnNets_; }
    std::uint64_t stride() const { return stride_; }
    /// The nodes the picture will hold, about.
    std::uint64_t drawnNodesAbout() const { return candidateNodes_ / stride_; }
    std::uint64_t tooLarge() const { return tooLarge_; }
    const std::vector<std::string>& someTooLarge() const { return tooLargeNames_; }
    bool chosen() const { return !nets_.empty(); }

  private:
    // An empty list wants every net; otherwise the name is compared with each chosen one by the
    // filter's own rule, not by plain equality.
    bool wanted(const std::string& name) const {
        if (nets_.empty()) return true;
        for (const std::string& net : nets_) {
            if (NetFilter::sameName(net, name)) return true;
        }
        return false;
    }

    // Whether the net's box meets the window (every net, without one).
    bool crossesWindow(const std::vector<TreeNode>& tree) const {
        if (!window_ || tree.empty()) return true;
        // The bounds start reversed, so the first node sets all four.
        std::int64_t lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
        for (const TreeNode& node : tree) {
            lo[0] = std::min<std::int64_t>(lo[0], node.x);
            hi[0] = std::max<std::int64_t>(hi[0], node.x);
            lo[1] = std::min<std::int64_t>(lo[1], node.y);
            hi[1] = std::max<std::int64_t>(hi[1], node.y);
        }
        const auto& w = *window_;
        // The window is min x, min y, max x, max y, and touching counts: a box from x 10 to 20
        // meets a window that starts at x 20. Since the box is compared and not the wires, a net
        // can pass although none of its wires enters the window.
        return lo[0] <= w[2] && hi[0] >= w[0] && lo[1] <= w[3] && hi[1] >= w[1];
    }

    // A reference, so the caller's list must outlive the Selection.
    const std::vector<std::string>& nets_;
    NetFilter chosen_;
    std::optional<std::array<std::int64_t, 4>> window_;
    std::uint64_t total_ = 0;
    std::uint64_t crossing_ = 0;
    std::uint64_t candidates_ = 0;
    std::uint64_t candidateNodes_ = 0;
    std::uint64_t stride_ = 1;
    std::uint64_t seen_ = 0;
    std::uint64_t drawnNets_ = 0;
    std::uint64_t drawnNodes_ = 0;
    std::uint64_t tooLarge_ = 0;
    std::vector<std::string> tooLargeNames_;
};

// The first pass: every line checked, the picture framed.
std::optional<Failure> frame(int fd, const std::string& path, PictureFrame& picture,
                             Selection& selection, std::uint64_t& parentsElsewhere,
                             const std::optional<std::array<std::int64_t, 4>>& window) {
    TreeFileReader reader(fd, path);
    if (auto failure = reader.readHeader(picture.circuitName)) return failure;
    std::string name;
    std::vector<TreeNode> nodes;
    std::uint64_t stray = 0;
    picture.minX = picture.minY = std::numeric_limits<std::int64_t>::max();
    picture.maxX = picture.maxY = std::numeric_limits<std::int64_t>::min();
    TreeFigures figures;
    while (reader.nextNet(name, nodes, stray)) {
        // Every tree must be one, drawn or not: a cycle would draw nonsense.
        if (const auto fault = measureTree(nodes, nullptr, figures)) {
            return reader.failureAt(fault->line, fault->reason);
        }
        // Nets that cannot be drawn do not widen the frame. Candidates that the stride will skip
        // still do, as the stride is not known until every net has been counted.
        if (!selection.count(name, nodes)) continue;
        for (const TreeNode& node : nodes) {
            picture.minX = std::min<std::int64_t>(picture.minX, node.x);
            picture.maxX = std::max<std::int64_t>(picture.maxX, node.x);
            picture.minY = std::min<std::int64_t>(picture.minY, node.y);
            picture.maxY = std::max<std::int64_t>(picture.maxY, node.y);
        }
        picture.nodes += nodes.size();
        parentsElsewhere += figures.parentsElsewhere;
    }
    // nextNet() returns false at a fault as well as at the end of the file, so the two are told
    // apart here, before the bounds and counts are relied on.
    if (reader.failure()) return reader.failure();
    // Without any node the bounds are still reversed, the minimum above the maximum; an empty box
    // at the origin takes their place.
    if (picture.nodes == 0) picture.minX = picture.minY = picture.maxX = picture.maxY = 0;
    // A window replaces the bounds found above, even when no net meets it.
    if (window) {
        picture.minX = (*window)[0];
        picture.minY = (*window)[1];
        picture.maxX = (*window)[2];
        picture.maxY = (*window)[3];
        picture.clipped = true;
    }
    if (const auto missing = selection.missing()) {
        return Failure{path, 0, "no net named '" + *missing + "'"};
    }
    // A net asked for by name must not be left out silently, so its size is an error here; without
    // names, nets that are too large are only mentioned in the closing note. front() has a name to
    // return, because count() stores one before it first raises tooLarge_.
    if (selection.chosen() && selection.tooLarge() > 0) {
        return Failure{path, 0,
                       "net '" + selection.someTooLarge().front() + "' has more than " +
                           std::to_string(kMaxDrawnNodes) + " pins, more than a picture holds"};
    }
    selection.decide();
    picture.totalNets = selection.total();
    // Until here nodes held the sum over all candidates. Now it becomes an estimate of what will
    // be drawn: 9000 nodes at a stride of 3 give 3000.
    picture.nodes = selection.drawnNodesAbout();
    return std::nullopt;
}

}  // namespace

DrawStatus drawCircuit(const std::string& circuitName, const std::vector<std::string>& nets,
                       const std::string& input,
                       const std::optional<std::array<std::int64_t, 4>>& window) {
    // The tree file is read twice: as one run left it, both times.
    DirectoryLock lock(notesOnStandardError());
    // An input given by path is read without a lock, since it need not belong to the circuit's
    // folder.
    if (input.empty()) {
        if (auto failure = lock.lock(circuitFolderOf(circuitName), DirectoryLock::Mode::shared,
                                     /*missingIsFine=*/true)) {
            reportFailure(*failure);
            return DrawStatus::failed;
        }
    }
    const std::string path = pathLabel(input.empty() ? treePathOf(circuitName) : input);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = input == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // For "-" the descriptor is a duplicate, so closing it further down leaves standard input
    // itself open.
    if (fd < 0) {
        reportFailure(openFailure(path, errno));
        return DrawStatus::failed;
    }
    struct stat status {};
    // The second pass has to seek back to the start, which a pipe cannot do. The test is made on
    // the open descriptor and not on the path, so it holds for the very file that is read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        reportFailure({path, 0, "not a regular file (--draw reads the tree file twice)"});
        return DrawStatus::failed;
    }
    PictureFrame picture;
    // The unit is looked up in the circuit's own net file; a tree file given by path has no such
    // file known to belong to it.
    picture.microns = input.empty() && inMicrons(netPathOf(circuitName));
    Selection selection(nets, window);
    std::uint64_t parentsElsewhere = 0;
    if (auto failure = frame(fd, path, picture, selection, parentsElsewhere, window)) {
        ::close(fd);
        reportFailure(*failure);
        return DrawStatus::failed;
    }

    // The second pass draws what the first one chose.
    TreeFileReader reader(fd, path);
    std::string ignored;
    // The header is read again to bring the new reader to the first net. It was read without fault
    // in the first pass, so a failure now is put down to a change of the file.
    if (::lseek(fd, 0, SEEK_SET) != 0 || reader.readHeader(ignored)) {
        ::close(fd);
        reportFailure({path, 0, "the file changed while it was drawn"});
        return DrawStatus::failed;
    }
    OutputBuffer out(STDOUT_FILENO);
    SvgPicture svg(picture, out);
    std::string name;
    std::vector<TreeNode> nodes;
    std::uint64_t stray = 0;
    // Stops at the first output error, so that a closed pipe does not cost a reading of the whole
    // file.
    while (out.error() == 0 && reader.nextNet(name, nodes, stray)) {
        if (selection.takes(name, nodes)) svg.drawNet(name, nodes);
    }
    svg.finish(selection.stride());
    ::close(fd);
    // Checked ahead of the reader's failure, so if both went wrong the output error is the one
    // reported.
    if (!out.flush()) {
        noteStandardOutputFailure(out.error());
        return DrawStatus::failed;
    }
    if (reader.failure()) {  // the file changed between the passes
        reportFailure(*reader.failure());
        return DrawStatus::failed;
    }
    if (reader.sawRecords() && !reader.sawTree()) reportNote(path, "warning: no TREE record");
    // Compared with crossing() and not total(), so nets outside the window do not count as left
    // out. With 1000 nets and a stride of 3, the note begins "drew 334 of 1000 nets, one in 3 in
    // file order".
    if (selection.drawn() < selection.crossing()) {
        std::string tooLarge;
        if (selection.tooLarge() > 0) {
            tooLarge = "; too large for any picture: ";
            for (std::size_t i = 0; i < selection.someTooLarge().size(); ++i) {
                tooLarge += (i == 0 ? "" : ", ") + selection.someTooLarge()[i];
            }
            if (selection.tooLarge() > selection.someTooLarge().size()) tooLarge += ", ...";
        }
        reportNote(path,
                   "drew " + std::to_string(selection.drawn()) + " of " +
                       std::to_string(selection.crossing()) + " nets" +
                       (window ? std::string(" in the window") : std::string()) +
                       (selection.stride() > 1
                            ? ", one in " + std::to_string(selection.stride()) + " in file order"
                            : std::string()) +
                       tooLarge + ": a picture holds at most " + std::to_string(kMaxDrawnNets) +
                       " nets and " + std::to_string(kMaxDrawnNodes) +
                       " pins; choose nets with --net NETNAME");
    }
    // The number was added up in the first pass over all candidates, so it includes edges of nets
    // that the stride skipped.
    if (parentsElsewhere > 0) {
        reportNote(path, std::to_string(parentsElsewhere) +
                             (parentsElsewhere == 1 ? " edge" : " edges") +
                             " to parents outside their net not drawn (velmora --check " +
                             circuitName + " says why)");
    }
    return DrawStatus::drawn;
}
