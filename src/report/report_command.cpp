/*
 * Measures the trees of one circuit, read from a tree file or standard input, and writes
 * tab-separated figures to standard output: either one row per net or one block of totals. Nets
 * pass one at a time from the reader through the measuring call into a running summary, so a whole
 * circuit is never held here. The first failure ends the loop, and output is flushed before that
 * failure is reported. Remarks on parts left unmeasured come last and leave the status a success.
 */
#include "report/report_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "circuit_files.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "support/standard_output.h"
#include "tree/tree_file_reader.h"

namespace {

struct Summary {
    std::uint64_t nets = 0;
    std::uint64_t pins = 0;
    std::uint64_t branchPoints = 0;
    std::int64_t wirelength = 0;
    std::int64_t hpwl = 0;
    std::int64_t radiusMax = 0;
    double elmoreMax = 0;
    // Not among the written figures: it only feeds a note at the end.
    std::uint64_t parentsElsewhere = 0;
};

// A delay, with more significant digits than any unit needs.
// A net name as one TSV field: a tab or line end in it would split the line.
std::string fieldText(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

void writeSummary(OutputBuffer& out, const std::string& circuit, const Summary& s, bool elmore) {
    char ratio[32] = "n/a";  // no pins apart, no bound to compare with
    // A ratio of totals, not a mean of ratios: nets of 10 over 10 and 30 over 20 give 40 / 30,
    // written 1.333333, where the mean would be 1.25.
    if (s.hpwl > 0)
        std::snprintf(ratio, sizeof ratio, "%.6f", double(s.wirelength) / double(s.hpwl));
    std::string text =
        "circuit\t" + fieldText(circuit) + "\nnets\t" + std::to_string(s.nets) + "\npins\t" +
        std::to_string(s.pins) + "\nbranch_points\t" + std::to_string(s.branchPoints) +
        "\nwirelength\t" + std::to_string(s.wirelength) + "\nhpwl\t" + std::to_string(s.hpwl) +
        "\nwirelength_per_hpwl\t" + ratio + "\nradius_max\t" + std::to_string(s.radiusMax) + "\n";
    if (elmore) text += "elmore_max\t" + delayTextOf(s.elmoreMax) + "\n";
    out.append(text);
}

}  // namespace

ReportStatus reportCircuit(const ReportRequest& request) {
    const bool fromStandardInput = request.input == "-";
    // For standard input this is only a label for messages and is never opened.
    const std::string path = request.input.empty() ? treePathOf(request.circuitName)
                             : fromStandardInput   ? std::string("standard input")
                                                   : request.input;
    const int fd = fromStandardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reportFailure({path, 0, std::strerror(errno)});
        return ReportStatus::failed;
    }
    TreeFileReader reader(fd, path);
    OutputBuffer out(STDOUT_FILENO);
    std::string circuit;
    std::optional<ConversionFailure> failure = reader.readHeader(circuit);
    // Null means no Elmore figures; otherwise it points into the request, which must outlive the
    // loop.
    const ElmoreParameters* elmore = request.elmore ? &*request.elmore : nullptr;
    if (!failure && request.perNet) {
        out.append(elmore ? "net\tpins\tbranch_points\twirelength\thpwl\tradius\telmore\n"
                          : "net\tpins\tbranch_points\twirelength\thpwl\tradius\n");
    }
    Summary summary;
    std::string name;
    std::vector<TreeNode> nodes;
    std::uint64_t strayPins = 0;
    TreeFigures figures;
    // Output is checked before the next net is read, so a failed write stops a long input early.
    while (!failure && out.error() == 0 && reader.nextNet(name, nodes, strayPins)) {
        if (const auto fault = measureTree(nodes, elmore, figures)) {
            failure = reader.failureAt(fault->line, fault->reason);
            break;
        }
        // Reached only by a net that was measured, so the totals never hold part of a failed one.
        ++summary.nets;
        summary.pins += figures.pins;
        summary.branchPoints += figures.branchPoints;
        summary.wirelength += figures.wirelength;
        summary.hpwl += figures.hpwl;
        summary.radiusMax = std::max(summary.radiusMax, figures.radius);
        summary.elmoreMax = std::max(summary.elmoreMax, figures.elmore);
        summary.parentsElsewhere += figures.parentsElsewhere;
        if (request.perNet) {
            out.append(fieldText(name));
            // The order must match the column heading above; the casts give the braced list a
            // single element type.
            for (const std::int64_t value :
                 {std::int64_t(figures.pins), std::int64_t(figures.branchPoints),
                  figures.wirelength, figures.hpwl, figures.radius}) {
                out.append("\t");
                out.append(std::to_string(value));
            }
            if (elmore) {
                out.append("\t");
                out.append(delayTextOf(figures.elmore));
            }
            out.append("\n");
        }
    }
    // The loop also ends when the reader fails, so its end alone doesn't prove the input was
    // complete.
    if (!failure && reader.failure()) failure = reader.failure();
    if (fd != STDIN_FILENO) ::close(fd);
    // Totals cut short by a failure would look complete, so none are written; per-net rows already
    // appended still go out.
    if (!failure && !request.perNet) writeSummary(out, circuit, summary, elmore != nullptr);
    // An output failure is the only one reported, even if the input failed too.
    if (!out.flush()) {
        noteStandardOutputFailure(out.error());
        return ReportStatus::failed;
    }
    if (failure) {
        reportFailure(*failure);
        return ReportStatus::failed;
    }
    if (reader.sawRecords() && !reader.sawTree()) reportNote(path, "warning: no TREE record");
    if (summary.parentsElsewhere > 0) {
        reportNote(path, std::to_string(summary.parentsElsewhere) +
                             (summary.parentsElsewhere == 1 ? " edge" : " edges") +
                             " to parents outside their net not measured (velmora --check " +
                             request.circuitName + " says why)");
    }
    if (strayPins > 0) {
        reportNote(path, std::to_string(strayPins) + (strayPins == 1 ? " pin" : " pins") +
                             " outside any tree not measured");
    }
    return ReportStatus::reported;
}
