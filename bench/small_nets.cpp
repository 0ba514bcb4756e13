// Times the exact Steiner trees of small nets: the table lookup against the
// subset programme it was made from, per net and size, on the same random
// nets (distinct pins over a wide span), and checks that their lengths agree;
// then edge substitution, the heuristic for 10 to 64 locations, per net.
// `small_nets [NETS]`; prints two Markdown tables.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "routing/small_net_tables.h"
#include "routing/spanning_tree.h"
#include "routing/steiner_tree.h"

namespace {

// Runs tree builders over batches of random nets, timing a whole batch with one pair of clock
// readings and dividing by its size. The summed wirelength is computed inside the timed loop, so
// its cost is part of each figure, and it uses every tree built. The main routine makes each batch
// before timing it, hands the same batch to the builders it compares, and uses the returned sums
// for its checks and ratios.
template <class Build>
double microsecondsPerNet(const std::vector<std::vector<Point>>& nets, Build&& build,
                          std::int64_t& length) {
    length = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& net : nets) length += wirelength(net, build(net));
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(nets.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    SmallNetTables::builtIn();  // read before the clock starts
    // One fixed-seed generator feeds all batches in turn, so changing NETS also changes the nets
    // of the later sizes.
    std::mt19937_64 random(1);
    std::uniform_int_distribution<std::int32_t> coordinate(0, 1000000);
    std::printf("| pins | subset programme | tables | speed-up |\n|---|---|---|---|\n");
    int status = 0;
    for (std::size_t pins = 4; pins <= kExactSteinerLimit; ++pins) {
        std::vector<std::vector<Point>> nets(static_cast<std::size_t>(count));
        for (auto& net : nets) {
            for (std::size_t i = 0; i < pins; ++i)
                net.push_back({coordinate(random), coordinate(random)});
        }
        std::int64_t programmeLength = 0;
        std::int64_t tableLength = 0;
        const double programme = microsecondsPerNet(
            nets, [](const auto& net) { return subsetProgrammeSteinerTree(net, 0); },
            programmeLength);
        const double table = microsecondsPerNet(
            nets, [](const auto& net) { return exactSteinerTree(net, 0); }, tableLength);
        // Speed-up is old time over new: 10 us against 0.5 us prints 20x.
        std::printf("| %zu | %.2f us | %.2f us | %.0fx |\n", pins, programme, table,
                    programme / table);
        // Both builders are meant to be exact, so their totals must match to the unit. A mismatch
        // sets the exit status, but the remaining sizes still run.
        if (programmeLength != tableLength) {
            std::fprintf(stderr, "small_nets: %zu pins: lengths differ (%lld, %lld)\n", pins,
                         static_cast<long long>(programmeLength),
                         static_cast<long long>(tableLength));
            status = 1;
        }
    }
    std::printf(
        "\n| pins | edge substitution | its length / the spanning tree's |\n|---|---|---|\n");
    for (const std::size_t pins : {10, 20, 30, 50}) {
        // A quarter of the count, 5000 nets by default.
        std::vector<std::vector<Point>> nets(static_cast<std::size_t>(count) / 4);
        for (auto& net : nets) {
            for (std::size_t i = 0; i < pins; ++i)
                net.push_back({coordinate(random), coordinate(random)});
        }
        std::int64_t length = 0;
        const double substitution = microsecondsPerNet(
            nets, [](const auto& net) { return substitutionSteinerTree(net, 0); }, length);
        // The baseline is summed outside the timed call, so it adds nothing to the reported time.
        std::int64_t spanning = 0;
        for (const auto& net : nets) {
            // The spanning tree is rooted at pin 0 and given no branch points, so wirelength can
            // measure it like the other trees.
            spanning += wirelength(
                net, {rootTree(static_cast<std::uint32_t>(net.size()), minimumSpanningTree(net), 0),
                      {}});
        }
        // A ratio of 0.9 means the trees are 10% shorter than the spanning trees in total.
        std::printf("| %zu | %.2f us | %.4f |\n", pins, substitution,
                    static_cast<double>(length) / static_cast<double>(spanning));
    }
    return status;
}
