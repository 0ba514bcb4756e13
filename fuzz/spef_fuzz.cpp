// Writes SPEF names and nets made of arbitrary bytes: a name is refused
// exactly when a byte of it lies outside printable ASCII; otherwise its SPEF
// form holds printable ASCII alone, reads back (backslashes dropped) as the
// name read the same way, and a bare bracket stands only for a trailing bus
// bit. A net of those names is written whole or refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spef/spef_names.h"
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
    return 0;
}
