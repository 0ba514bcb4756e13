// Writes SPEF names and nets made of arbitrary bytes: a name is refused
// exactly when a byte of it lies outside printable ASCII; otherwise its SPEF
// form holds printable ASCII alone, reads back (backslashes dropped) as the
// name read the same way, and a bare bracket stands only for a trailing bus
// bit. A net of those names is written whole or refused with a reason. And a
// tree shaped by the bytes, written with vias, reads back as one network in
// which every sink has a delay.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include <cmath>
#include <vector>

#include "memory_file.h"
#include "parasitics/wire_density.h"
#include "parasitics/wire_network.h"
#include "spef/spef_names.h"
#include "spef/spef_reader.h"
#include "spef/spef_writer.h"

namespace {

// A SPEF name as the analyser takes it: each backslash makes the next
// character plain.
std::string unescaped(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) ++i;
        out.push_back(name[i]);
    }
    return out;
}

void checkName(std::string_view name, SpefNameRole role) {
    bool printable = true;
    for (const char c : name) printable = printable && c > ' ' && c < 0x7F;
    const auto spef = spefName(name, role);
    if (spef.has_value() != printable) std::abort();
    if (!spef) return;
    for (const char c : *spef) {
        if (c <= ' ' || c >= 0x7F) std::abort();
    }
    if (unescaped(*spef) != unescaped(name)) std::abort();
    // Bare brackets: none, or the '[' and ']' of a bus bit at the end.
    for (std::size_t i = 0; i < spef->size(); ++i) {
        if ((*spef)[i] == '\\') {
            ++i;
            continue;
        }
        if ((*spef)[i] == ']' && (role == SpefNameRole::instance || i + 1 != spef->size())) {
            std::abort();
        }
        if ((*spef)[i] == '[' && role == SpefNameRole::instance) std::abort();
    }
}

// A tree of plain names, its shape and pin layers from the bytes, written
// with vias: the SPEF read back is one network in which every sink has a
// delay from the source, and holds the net's whole capacitance.
void checkVias(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    const std::size_t pins = 2 + data[0] % 12;
    const std::size_t branches = data[1] % 3;
    NamedTree net;
    net.name = "n";
    std::vector<std::int16_t> layers;
    for (std::size_t i = 0; i < pins + branches; ++i) {
        const std::uint8_t a = data[(2 + 3 * i) % size], b = data[(3 + 3 * i) % size];
        const std::uint8_t c = data[(4 + 3 * i) % size];
        const bool pin = i < pins;
        // Parents come first in the tree file: node 0 is the source.
        const std::int32_t parent = i == 0 ? 0 : static_cast<std::int32_t>(1 + c % i);
        net.nodes.push_back({pin ? static_cast<std::int32_t>(i + 1) : -static_cast<std::int32_t>(i),
                             i == 0 ? TreeNode::Type::source
                             : pin  ? TreeNode::Type::sink
                                    : TreeNode::Type::steiner,
                             (a % 8) * 10000, (b % 8) * 10000, parent, 0});
        if (pin) {
            net.pinNames.push_back("u" + std::to_string(i) + "/A");
            net.pinNodes.push_back(i);
            layers.push_back(static_cast<std::int16_t>(int(c % 5) - 1));  // -1: unknown
        }
    }
    // A parent number names the node numbered so: pins by their numbers,
    // branch points by theirs.
    for (TreeNode& node : net.nodes) {
        if (node.parent <= 0) continue;
        node.parent = net.nodes[static_cast<std::size_t>(node.parent - 1)].number;
    }
    WireValues wire = WireValues::plain(2, 0.5, 3, 0.25);
    wire.vias.active = true;
    wire.vias.toHorizontal = {10, 5, 0, 5};
    wire.vias.toVertical = {5, 0, 5, 10};
    wire.vias.bend = 5;
    OutputBuffer out(OutputBuffer::kInMemory);
    if (writeSpefNet(out, net, wire, nullptr, layers.data())) std::abort();
    const int fd = memoryFileWith("*SPEF \"IEEE 1481-1998\"\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n" +
                                  std::string(out.contents()));
    SpefReader reader(fd, "vias.spef", 1);
    SpefNetFigures figures;
    if (!reader.next(figures)) std::abort();
    ::close(fd);
    if (figures.driver != "u0:A" || !figures.unreached.empty()) std::abort();
    if (figures.sinks.size() != pins - 1) std::abort();
    for (const auto& [pin, delay] : figures.sinks) {
        if (!(delay >= 0) || !std::isfinite(delay)) std::abort();
    }
    // With coupling to the wire of a second net on the same tracks: at
    // least the wire's own capacitance, and finite.
    WireDensity density(1, 0.5, 0.5);
    for (int k = 0; k < 2; ++k) density.extend(net.nodes);
    for (int k = 0; k < 2; ++k) density.add(net.nodes);
    WireValues coupled = wire;
    coupled.coupling.horizontal = 0.7;
    coupled.coupling.vertical = 0.4;
    coupled.coupling.density = &density;
    coupled.pinCapacitance = 0.1;
    WireNetwork plain;
    WireNetwork network;
    if (buildWireNetwork(net, wire, {layers.data(), nullptr}, plain)) std::abort();
    if (buildWireNetwork(net, coupled, {layers.data(), nullptr}, network)) std::abort();
    if (!std::isfinite(network.total) || network.total < plain.total) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Names split at NUL bytes: a net, then its pins.
    NamedTree net;
    std::size_t start = 0;
    for (std::size_t end; start <= text.size(); start = end + 1) {
        end = std::min(text.find('\0', start), text.size());
        const std::string_view name = text.substr(start, end - start);
        checkName(name, SpefNameRole::net);
        checkName(name, SpefNameRole::instance);
        if (net.name.empty() && start == 0) {
            net.name = std::string(name);
        } else if (net.pinNames.size() < 64) {
            net.pinNames.emplace_back(name);
        }
        if (end == text.size()) break;
    }
    if (net.name.empty() || net.pinNames.empty()) return 0;
    for (std::size_t i = 0; i < net.pinNames.size(); ++i) {
        net.nodes.push_back({static_cast<std::int32_t>(i + 1),
                             i == 0 ? TreeNode::Type::source : TreeNode::Type::sink,
                             static_cast<std::int32_t>(i * 10000), 0, i == 0 ? 0 : 1, 0});
        net.pinNodes.push_back(i);
    }
    OutputBuffer out(OutputBuffer::kInMemory);
    const auto fault = writeSpefNet(out, net, WireValues::plain(1, 1, 1, 1));
    if (fault && (fault->empty() || !out.contents().empty())) std::abort();
    if (!fault && net.pinNames.size() >= 2 && out.contents().rfind("*D_NET ", 0) != 0) std::abort();
    checkVias(data, size);
    return 0;
}
