/*
 * Measures the routing trees of a circuit one net at a time and writes their figures to standard
 * output as a summary, a line per net or a line per sink. reportCircuit prepares the layers, lock
 * and input, then either loops over the tree file itself or hands the open file to reportNamed
 * when pin names or pin layers are needed. In both loops a net passes the filter, is measured by
 * measureTree and is added to a Summary. The first failure ends the loop; finished then flushes
 * the output and decides the status, and the closing notes follow only a successful report.
 */
#include "commands/report_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "parasitics/wire_density.h"
#include "parasitics/wire_network.h"
#include "support/circuit_files.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/net_filter.h"
#include "support/number_text.h"
#include "support/same_file.h"
#include "support/output_buffer.h"
#include "support/standard_output.h"
#include "support/tsv_field.h"
#include "tree/named_tree_reader.h"
#include "tree/tree_file_reader.h"

namespace {

// Running totals over the nets that passed the filter. Pins outside any tree are not in them; they
// are counted separately and handed to notePins.
struct Summary {
    std::uint64_t nets = 0;
    std::uint64_t pins = 0;
    std::uint64_t branchPoints = 0;
    std::int64_t wirelength = 0;
    std::int64_t hpwl = 0;
    std::int64_t radiusMax = 0;
    double elmoreMax = 0;
    // Edges left out of the measured lengths; they appear in a note on standard error, not in the
    // report.
    std::uint64_t parentsElsewhere = 0;

    // Lengths and counts add up, while radius and delay keep the largest. Two nets with
    // wirelengths 10 and 30 and radii 7 and 5 give a wirelength of 40 and a radiusMax of 7.
    void add(const TreeFigures& figures) {
        ++nets;
        pins += figures.pins;
        branchPoints += figures.branchPoints;
        wirelength += figures.wirelength;
        hpwl += figures.hpwl;
        radiusMax = std::max(radiusMax, figures.radius);
        elmoreMax = std::max(elmoreMax, figures.elmore);
        parentsElsewhere += figures.parentsElsewhere;
    }
};

// The column order must match the order in which writeNetLine appends its fields, and both must be
// given the same `elmore`, or the rows no longer fit the header.
const char* netHeader(bool elmore) {
    return elmore ? "net\tpins\tbranch_points\twirelength\thpwl\tradius\telmore\n"
                  : "net\tpins\tbranch_points\twirelength\thpwl\tradius\n";
}

void writeNetLine(OutputBuffer& out, const std::string& name, const TreeFigures& figures,
                  bool elmore) {
    out.append(fieldText(name));
    for (const std::uint64_t count : {figures.pins, figures.branchPoints}) {
        out.append("\t");
        out.append(std::to_string(count));
    }
    for (const std::int64_t length : {figures.wirelength, figures.hpwl, figures.radius}) {
        out.append("\t");
        out.append(netUnitsText(length));
    }
    if (elmore) {
        out.append("\t");
        out.append(figureText(figures.elmore));
    }
    out.append("\n");
}

void writeSummary(OutputBuffer& out, const std::string& circuit, const Summary& s, bool elmore) {
    char ratio[32] = "n/a";  // no pins apart, no bound to compare with
    // Both lengths are in the same unit, so the raw integers can be divided: 150 over 120 gives
    // "1.250000". The largest possible quotient has 19 digits before the point, 26 characters in
    // all, so it fits the buffer.
    if (s.hpwl > 0)
        std::snprintf(ratio, sizeof ratio, "%.6f", double(s.wirelength) / double(s.hpwl));
    std::string text =
        "circuit\t" + fieldText(circuit) + "\nnets\t" + std::to_string(s.nets) + "\npins\t" +
        std::to_string(s.pins) + "\nbranch_points\t" + std::to_string(s.branchPoints) +
        "\nwirelength\t" + netUnitsText(s.wirelength) + "\nhpwl\t" + netUnitsText(s.hpwl) +
        "\nwirelength_per_hpwl\t" + ratio + "\nradius_max\t" + netUnitsText(s.radiusMax) + "\n";
    // Without delays the summary ends at radius_max, eight lines in all; this is the ninth.
    if (elmore) text += "elmore_max\t" + figureText(s.elmoreMax) + "\n";
    out.append(text);
}

// Writes out what the report holds and tells the first failure: the
// output's, else the input's. True when there was none.
bool finished(OutputBuffer& out, const std::optional<Failure>& failure) {
    // The flush comes before the input's failure is looked at, so rows of nets measured before a
    // fault still reach standard output, followed by the diagnostic.
    if (!out.flush()) {
        noteStandardOutputFailure(out.error());
        return false;
    }
    if (failure) {
        reportFailure(*failure);
        return false;
    }
    return true;
}

// Standard input is borrowed, not opened: callers compare the descriptor with STDIN_FILENO before
// closing it. `path` then serves only as a name in messages.
int openInput(const std::string& path, bool standardInput) {
    return standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

void notePins(const std::string& path, const Summary& summary, const std::string& circuitName,
              std::uint64_t strayPins) {
    if (summary.parentsElsewhere > 0) {
        reportNote(path, std::to_string(summary.parentsElsewhere) +
                             (summary.parentsElsewhere == 1 ? " edge" : " edges") +
                             " to parents outside their net not measured (velmora --check " +
                             circuitName + " says why)");
    }
    if (strayPins > 0) {
        reportNote(path, std::to_string(strayPins) + (strayPins == 1 ? " pin" : " pins") +
                             " outside any tree not measured");
    }
}

// The delays of one net on its layers, as the SPEF of an import with the
// same layers gives them: into `perNode` and the net's largest.
// The network and the delays are kept from net to net, with their room.
struct LayeredNet {
    WireValues wire;
    WireNetwork network;
    std::vector<double> delay;
};

// Expects `figures` and `perNode` as measureTree left them for this same net, and replaces only
// their delays; lengths and pin counts stay.
std::optional<Failure> layeredDelays(const ReportRequest& request, const NamedTree& net,
                                     const NetPins& pinLayers, LayeredNet& layered,
                                     TreeFigures& figures, NodeFigures& perNode) {
    WireNetwork& network = layered.network;
    std::vector<double>& delay = layered.delay;
    if (auto fault = buildWireNetwork(net, layered.wire, pinLayers, network)) {
        return Failure{treePathOf(request.circuitName), 0, *fault};
    }
    if (auto fault = wireDelays(net, network, request.sinkLoad, delay)) {
        return Failure{"--wire-layers", 0, *fault};
    }
    // Clears what measureTree, or the net before, left here, since the maximum below starts from
    // this value.
    figures.elmore = 0;
    // Indexed by node, like net.nodes, so nodes that are not sinks hold 0.
    perNode.delay.assign(net.nodes.size(), 0);
    for (const std::size_t i : net.pinNodes) {
        // A delay that is not a number is left out and its entry stays 0. Sinks with delays 3.5,
        // NaN and 7.25 give entries 3.5, 0 and 7.25, and a net figure of 7.25.
        if (net.nodes[i].type != TreeNode::Type::sink || std::isnan(delay[i])) continue;
        perNode.delay[i] = delay[i];
        figures.elmore = std::max(figures.elmore, delay[i]);
    }
    return std::nullopt;
}

// A report that needs the pins' names (--sinks) or their layers: the net
// file and the tree file read side by side, where the i-th pin line of the
// net file is the tree's pin i.
ReportStatus reportNamed(const ReportRequest& request, const std::string& treePath, int treeFd,
                         const LayeredWire* layeredWire) {
    // The names come from the net file in the circuit's folder even when the request names another
    // tree file.
    const std::string netPath = netPathOf(request.circuitName);
    const int netFd = ::open(netPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (netFd < 0) {
        reportFailure(openFailure(netPath, errno));
        return ReportStatus::failed;
    }
    NamedTreeReader reader(netFd, netPath, treeFd, treePath);
    OutputBuffer out(STDOUT_FILENO);
    std::string circuit;
    std::optional<Failure> failure = reader.readHeader(circuit);
    const bool layered = layeredWire != nullptr;
    const ElmoreParameters* elmore = request.elmore ? &*request.elmore : nullptr;
    // Layers alone are enough for a delay column: layeredDelays fills it without any
    // ElmoreParameters.
    const bool delays = elmore != nullptr || layered;
    if (!failure && request.perSink)
        out.append(delays ? "net\tpin\tpath_length\telmore\n" : "net\tpin\tpath_length\n");
    if (!failure && request.perNet) out.append(netHeader(delays));
    NetFilter filter(request.nets);
    NamedTree net;
    TreeFigures figures;
    NodeFigures perNode;
    Summary summary;
    std::optional<PinLayerCursor> pinLayers;
    std::optional<LayeredNet> layeredNet;
    std::optional<WireDensity> density;
    if (layered) {
        pinLayers.emplace(layeredWire->pins, request.design, request.circuitName);
        // Built once with its own copy of the wire values; the empty network and delay vector are
        // reused for each net.
        layeredNet.emplace(LayeredNet{layeredWire->wire, {}, {}});
        // The coupling counts other nets' wire where the tree file, read again
        // by its path, is a regular file.
        if (!failure && treeFd != STDIN_FILENO && regularFile(treePath)) {
            failure = addDensity({treePath, treePath}, density, layeredNet->wire);
        }
    }
    while (!failure && out.error() == 0 && reader.next(net)) {
        NetPins layers;
        if (layered) {
            // Runs before the filter, so that the cursor moves on with the reader also over nets
            // that were not asked for.
            layers.layers = pinLayers->next(net, failure);
            if (!failure) layers.reaches = pinLayers->reaches();
        }
        if (failure) break;
        if (!filter.takes(net.name)) continue;
        // Passes `perNode` too, as the sink lines below need the path length of single nodes and
        // not just the net's figures.
        if (const auto fault = measureTree(net.nodes, elmore, figures, &perNode)) {
            failure = Failure{treePath, fault->line, fault->reason};
            break;
        }
        if (layered) {
            // The assignment is intended: a fault is kept in `failure` and ends the loop. This
            // step must follow measureTree, whose delays it replaces, and precede summary.add, so
            // that elmoreMax is taken from the layered delays.
            if ((failure = layeredDelays(request, net, layers, *layeredNet, figures, perNode)))
                break;
        }
        summary.add(figures);
        if (request.perNet) writeNetLine(out, net.name, figures, delays);
        if (!request.perSink) continue;
        const std::string name = fieldText(net.name);
        for (std::size_t k = 0; k < net.pinNodes.size(); ++k) {
            // `k` counts the net's pins and finds the name; `i` is that pin's node and finds the
            // figures. The two must not be swapped.
            const std::size_t i = net.pinNodes[k];
            // Gives no line to pins that are not sinks, nor to sinks not reached from the source.
            if (net.nodes[i].type != TreeNode::Type::sink || !perNode.fromSource[i]) continue;
            out.append(name);
            out.append("\t");
            out.append(fieldText(net.pinNames[k]));
            out.append("\t");
            out.append(netUnitsText(perNode.pathLength[i]));
            if (delays) {
                out.append("\t");
                out.append(figureText(perNode.delay[i]));
            }
            out.append("\n");
        }
    }
    // next() returns false at the end of the input and on a fault alike, so the reader has to be
    // asked which it was.
    if (!failure && reader.failure()) failure = reader.failure();
    // Asked only when no failure came before it, so an earlier fault is the one reported.
    if (!failure && layered) failure = pinLayers->finish();
    ::close(netFd);
    if (!failure && !request.perNet && !request.perSink)
        writeSummary(out, circuit, summary, delays);
    if (!finished(out, failure)) return ReportStatus::failed;
    filter.noteUnseen(treePath);
    notePins(treePath, summary, request.circuitName, 0);
    return ReportStatus::reported;
}

}  // namespace

ReportStatus reportCircuit(const ReportRequest& request) {
    // The wire on its layers: the LEF's values and the DEF's pins.
    LayeredWire layered;
    if (request.layered) {
        std::vector<std::string> notes;
        const auto failure =
            readLayeredWire(request.design, request.lefs, request.choice, layered, notes);
        if (failure) {
            reportFailure(*failure);
            return ReportStatus::failed;
        }
        for (const std::string& note : notes) reportNote("--wire-layers", note);
    }
    // The pair in the circuit's folder is read as one run left it.
    DirectoryLock lock(notesOnStandardError());
    // The lock is needed whenever something in the circuit's folder is read: the tree when no
    // input is named, the net file for sink names or layers. A plain report on a named input or
    // standard input goes without it.
    if (request.input.empty() || request.perSink || request.layered) {
        if (auto failure = lock.lock(circuitFolderOf(request.circuitName),
                                     DirectoryLock::Mode::shared, /*missingIsFine=*/true)) {
            reportFailure(*failure);
            return ReportStatus::failed;
        }
    }
    const bool fromStandardInput = request.input == "-";
    const std::string path = request.input.empty() ? treePathOf(request.circuitName)
                             : fromStandardInput   ? std::string("standard input")
                                                   : request.input;
    const int fd = openInput(path, fromStandardInput);
    if (fd < 0) {
        reportFailure(openFailure(path, errno));
        return ReportStatus::failed;
    }
    // reportNamed closes the net file it opens itself; the tree's descriptor stays with this
    // function, which closes it on return.
    if (request.perSink || request.layered) {
        const ReportStatus status =
            reportNamed(request, path, fd, request.layered ? &layered : nullptr);
        if (fd != STDIN_FILENO) ::close(fd);
        return status;
    }
    TreeFileReader reader(fd, path);
    NetFilter filter(request.nets);
    OutputBuffer out(STDOUT_FILENO);
    std::string circuit;
    std::optional<Failure> failure = reader.readHeader(circuit);
    const ElmoreParameters* elmore = request.elmore ? &*request.elmore : nullptr;
    if (!failure && request.perNet) out.append(netHeader(elmore != nullptr));
    Summary summary;
    std::string name;
    std::vector<TreeNode> nodes;
    std::uint64_t strayPins = 0;
    TreeFigures figures;
    while (!failure && out.error() == 0 && reader.nextNet(name, nodes, strayPins)) {
        if (!filter.takes(name)) continue;
        if (const auto fault = measureTree(nodes, elmore, figures)) {
            // The reader turns the fault into a Failure here, whereas reportNamed builds one from
            // the path.
            failure = reader.failureAt(fault->line, fault->reason);
            break;
        }
        summary.add(figures);
        if (request.perNet) writeNetLine(out, name, figures, elmore != nullptr);
    }
    if (!failure && reader.failure()) failure = reader.failure();
    if (fd != STDIN_FILENO) ::close(fd);
    if (!failure && !request.perNet) writeSummary(out, circuit, summary, elmore != nullptr);
    if (!finished(out, failure)) return ReportStatus::failed;
    // Warns about a file that has records but no tree, whose figures would otherwise just read as
    // zero; an entirely empty input gets no such warning.
    if (reader.sawRecords() && !reader.sawTree()) reportNote(path, "warning: no TREE record");
    filter.noteUnseen(path);
    notePins(path, summary, request.circuitName, strayPins);
    return ReportStatus::reported;
}
