// Feeds arbitrary text to the .bench reader. Whatever it accepts must rewrite
// into gates of at most two inputs: every replaced gate proved on its own,
// as on every run, and the whole rewritten netlist, read back from its text,
// equivalent to the original by simulation, as --verify proves it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "netlist/bench_netlist.h"
#include "netlist/equivalence.h"
#include "netlist/two_input_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Netlist netlist;
    Circuit circuit;
    if (parseBench(text, netlist) || buildCircuit(netlist, circuit)) return 0;
    const auto rewrite = rewriteToTwoInputs(netlist);

    EquivalenceReport report;
    const NameClashes clashes = findNameClashes(netlist);
    GateProver prover(netlist, clashes);
    for (const auto& r : rewrite.replacements) {
        if (!prover
                 .prove(r.statement,
                        std::string_view(rewrite.text).substr(r.firstByte, r.byteCount), report)
                 .empty()) {
            std::abort();
        }
    }
    Netlist rewritten;
    Circuit rewrittenCircuit;
    if (parseBench(rewrite.text, rewritten)) std::abort();
    if (buildCircuit(rewritten, rewrittenCircuit)) std::abort();
    for (const auto& s : rewritten.statements) {
        if (s.kind == Statement::Kind::gate && s.inputCount > 2) std::abort();
    }
    const SignalNames names = [&](std::uint32_t s) { return netlist.nameOf(s); };
    const SignalNames rewrittenNames = [&](std::uint32_t s) { return rewritten.nameOf(s); };
    if (!simulateBoth(circuit, names, rewrittenCircuit, rewrittenNames).equivalent) std::abort();
    return 0;
}
