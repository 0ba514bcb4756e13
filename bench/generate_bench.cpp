// Writes a synthetic sequential netlist in the .bench format, shaped like the
// largest ISCAS-89 circuits, to standard output: `generate_bench GATES SEED
// [wide]`. The same arguments always give the same bytes. "wide": fan-in 2 to
// 12 for AND, NAND, OR and NOR (two for XOR and XNOR, one for NOT and BUFF),
// type names in mixed letter case, 2% flip-flops: the shape of the
// large-netlist benchmark.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "netlist/split_mix.h"

namespace {

const char* const kTypes[] = {"AND", "NAND", "OR", "NOR", "XOR", "XNOR", "NOT", "BUFF"};

// Mostly two inputs, some three and four, now and then up to nine.
unsigned widthOf(SplitMix64& random, const char* type) {
    if (type[0] == 'N' && type[1] == 'O' && type[2] == 'T') return 1;
    if (type[0] == 'B') return 1;
    const unsigned roll = random.below(100);
    return roll < 70 ? 2 : roll < 85 ? 3 : roll < 97 ? 4 : 5 + random.below(5);
}

// The type's name in a random mix of letter cases.
void printMixedCase(SplitMix64& random, const char* type) {
    for (const char* c = type; *c != '\0'; ++c) {
        std::putchar(random.below(2) == 0 ? *c : static_cast<char>(*c - 'A' + 'a'));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool wide = argc == 4 && std::string_view(argv[3]) == "wide";
    if (argc != 3 && !wide) {
        std::fprintf(stderr, "usage: generate_bench GATES SEED [wide]\n");
        return 1;
    }
    const unsigned gates = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    SplitMix64 random{std::strtoull(argv[2], nullptr, 10)};
    const unsigned inputs = gates / 30 + 2;
    const unsigned flipFlops = wide ? gates / 50 + 1 : gates / 15 + 1;
    std::printf("# synthetic: %u inputs, %u flip-flops, %u gates\n", inputs, flipFlops, gates);
    for (unsigned i = 0; i < inputs; ++i) std::printf("INPUT(I%u)\n", i);
    for (unsigned i = 0; i < gates / 50 + 1; ++i) std::printf("OUTPUT(G%u)\n", gates - 1 - i);
    for (unsigned i = 0; i < flipFlops; ++i)
        std::printf("F%u = DFF(G%u)\n", i, random.below(gates));
    // Gate g reads inputs, flip-flop outputs and gates before it: no loop.
    const auto printSignal = [&](unsigned g) {
        const unsigned pick = random.below(inputs + flipFlops + g);
        if (pick < inputs) {
            std::printf("I%u", pick);
        } else if (pick < inputs + flipFlops) {
            std::printf("F%u", pick - inputs);
        } else {
            std::printf("G%u", pick - inputs - flipFlops);
        }
    };
    for (unsigned g = 0; g < gates; ++g) {
        const char* type = kTypes[random.below(8)];
        std::printf("G%u = ", g);
        if (wide) {
            printMixedCase(random, type);
        } else {
            std::fputs(type, stdout);
        }
        std::putchar('(');
        const bool single = type[0] == 'B' || (type[1] == 'O' && type[2] == 'T');
        // XOR and XNOR keep two inputs: Berkeley ABC, the peer this shape is
        // timed against, reads no wider ones.
        const bool parity = type[0] == 'X';
        const unsigned width = !wide    ? widthOf(random, type)
                               : single ? 1
                               : parity ? 2
                                        : 2 + static_cast<unsigned>(random.below(11));
        for (unsigned k = 0; k < width; ++k) {
            if (k != 0) std::printf(", ");
            printSignal(g);
        }
        std::printf(")\n");
    }
    return 0;
}
