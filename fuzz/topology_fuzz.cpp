// Feeds arbitrary bytes to --topology as a net file. Each kind must build
// valid trees over the star's pins (same lines but for the parents, branch
// points added after a net's pins) or stop with a clean error; a file that
// the checker calls clean and the star converts must convert. Steiner trees
// are never longer than spanning trees. One thread and two agree.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "check/net_checker.h"
#include "memory_file.h"
#include "net/line_reader.h"
#include "support/output_buffer.h"
#include "tree/net_to_tree.h"
#include "tree/topology_conversion.h"

namespace {

struct Run {
    bool ok = false;
    std::string tree;
    std::string failure;  // line and reason
};

Run star(const std::string& net) {
    const int in = memoryFileWith(net);
    const int out = ::memfd_create("tree", 0);
    PinCounters counters;
    LineReader reader(in, LineReader::kDefaultBlockSize, net.size() + 1);
    OutputBuffer tree(out);
    const auto failure = convertNetToTree(reader, "fuzz.net", "fuzz", tree, counters);
    if (!tree.flush()) std::abort();
    Run run{!failure, readAll(out), ""};
    ::close(in);
    ::close(out);
    return run;
}

Run withTopology(const std::string& net, const char* kind, unsigned jobs,
                 std::size_t blockBytes = 0) {
    const int in = memoryFileWith(net);
    const int out = ::memfd_create("tree", 0);
    PinCounters counters;
    const auto failure =
        convertWithTopology(in, "fuzz.net", "fuzz", {out, "fuzz.tre"}, counters,
                            *parseTopology(kind), jobs, kMaxTopologyNetPins, blockBytes);
    if (failure && failure->file == "fuzz.tre") std::abort();  // a write failed
    // A failure names its line, but for a binary file (a NUL byte), refused whole.
    const bool binary = net.find('\0') != std::string::npos;
    if (failure && (failure->reason.empty() || (failure->line == 0 && !binary))) std::abort();
    Run run{!failure, readAll(out),
            failure ? std::to_string(failure->line) + ": " + failure->reason : ""};
    ::close(in);
    ::close(out);
    return run;
}

bool checkerIsClean(const std::string& net) {
    const int in = memoryFileWith(net);
    LineReader reader(in, LineReader::kDefaultBlockSize, net.size() + 1);
    bool clean = true;
    const auto result = checkNetFile(reader, "fuzz.net", [&](const Finding& finding) {
        if (finding.fault != Fault::coordinateNotANumber) clean = false;
    });
    ::close(in);
    return clean && !result.failure;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

struct Node {
    long long number, x, y, parent;
    std::string type;
};

// The fields of a Pin line, split at its tabs.
Node nodeOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    if (fields.size() != 6 || fields[0] != "Pin") std::abort();
    return {std::stoll(fields[1]), std::stoll(fields[3]), std::stoll(fields[4]),
            std::stoll(fields[5]), fields[2]};
}

// Checks every net's tree against the star's text; returns each net's length.
std::vector<long long> validate(const std::string& tree, const std::string& starTree) {
    const auto lines = linesOf(tree);
    const auto starLines = linesOf(starTree);
    std::vector<long long> lengths;
    std::size_t s = 0;
    for (std::size_t i = 0; i < lines.size();) {
        if (s >= starLines.size()) std::abort();
        const bool isTree = lines[i].rfind("TREE\t", 0) == 0;
        if (lines[i] != starLines[s]) std::abort();
        ++i;
        ++s;
        if (!isTree) continue;
        std::map<long long, Node> nodes;
        std::vector<long long> pinsAt;
        for (; i < lines.size() && lines[i].rfind("Pin\t", 0) == 0; ++i) {
            const Node node = nodeOf(lines[i]);
            if (node.type != "steiner") {
                const Node starred = nodeOf(starLines[s++]);
                if (node.number != starred.number || node.type != starred.type ||
                    node.x != starred.x || node.y != starred.y) {
                    std::abort();
                }
            } else if (node.number >= 0) {
                std::abort();
            }
            if (!nodes.emplace(node.number, node).second) std::abort();
        }
        std::map<long long, int> degree;
        long long length = 0;
        for (const auto& [number, node] : nodes) {
            if (node.type == "source") {
                if (node.parent != 0) std::abort();
                continue;
            }
            const auto up = nodes.find(node.parent);
            if (up == nodes.end()) std::abort();
            length += std::llabs(node.x - up->second.x) + std::llabs(node.y - up->second.y);
            ++degree[number];
            ++degree[node.parent];
            std::size_t steps = 0;
            for (long long v = number; nodes.at(v).type != "source"; v = nodes.at(v).parent) {
                if (++steps > nodes.size()) std::abort();
            }
        }
        for (const auto& [number, node] : nodes) {
            if (node.type != "steiner") continue;
            if (degree[number] < 3) std::abort();
            for (const auto& [other, pin] : nodes) {
                if (pin.type != "steiner" && pin.x == node.x && pin.y == node.y) std::abort();
            }
        }
        lengths.push_back(length);
    }
    if (s != starLines.size()) std::abort();
    return lengths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kKinds[] = {"mst",     "pd:0",      "pd:0.5",      "pd:1",
                                         "steiner", "shallow:0", "shallow:0.1", "shallow:1"};
    const char* kind = kKinds[data[0] % 8];
    const unsigned jobs = 1 + (data[0] / 8) % 2;
    const std::string net(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Run starred = star(net);
    const Run built = withTopology(net, kind, jobs);
    // One thread and two give the same bytes, or stop at the same line, also
    // when the file comes in many small blocks (many chunks, nets carried).
    // Only where every line fits a block: a longer line is read as its digest,
    // which may differ from the whole line in what a first word glued by
    // tabs shows.
    const std::size_t smallBlock = 16 + data[0] % 7 * 24;
    std::size_t longestLine = 0;
    for (std::size_t start = 0; start < net.size();) {
        const std::size_t end = std::min(net.find_first_of("\r\n", start), net.size());
        longestLine = std::max(longestLine, end - start);
        start = end + 1;
    }
    const Run other =
        withTopology(net, kind, 3 - jobs, longestLine + 2 < smallBlock ? smallBlock : 0);
    // A binary file fails on every path, at its NUL byte or at a fault read
    // before it, which depends on the blocks.
    if (net.find('\0') != std::string::npos) {
        if (built.ok || other.ok) std::abort();
        return 0;
    }
    if (other.ok != built.ok || other.failure != built.failure) std::abort();
    if (built.ok && other.tree != built.tree) std::abort();
    if (!built.ok) {
        if (starred.ok && checkerIsClean(net)) std::abort();
        return 0;
    }
    if (!starred.ok) std::abort();
    const auto lengths = validate(built.tree, starred.tree);
    if (std::string(kind) == "steiner") {
        const auto spanning = validate(withTopology(net, "mst", jobs).tree, starred.tree);
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (lengths[i] > spanning[i]) std::abort();
        }
    }
    return 0;
}
