// Feeds arbitrary text to the .bench reader. Whatever it accepts must rewrite
// into gates of at most two inputs that both proofs find equivalent.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_netlist.h"
#include "bench/equivalence.h"
#include "bench/two_input_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Statement> statements;
    Circuit circuit;
    if (parseBench(text, statements) || buildCircuit(statements, circuit)) return 0;
    const auto rewrite = rewriteToTwoInputs(statements, circuit);

    std::vector<Statement> rewrittenStatements;
    Circuit rewrittenCircuit;
    if (parseBench(rewrite.text, rewrittenStatements)) std::abort();
    if (buildCircuit(rewrittenStatements, rewrittenCircuit)) std::abort();
    for (const auto& s : rewrittenStatements) {
        if (s.kind == Statement::Kind::gate && s.inputs.size() > 2) std::abort();
    }
    if (!proveGatesLocally(statements, rewrittenStatements, rewrite.replacements).equivalent)
        std::abort();
    if (!simulateBoth(circuit, rewrittenCircuit).equivalent) std::abort();
    return 0;
}
