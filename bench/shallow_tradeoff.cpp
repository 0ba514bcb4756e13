// The wirelength and shallowness of `shallow:EPS` against every tree velmora
// built before it, net by net: for EPS in {0, 0.05, 0.1, 0.2, 0.5, 1, 2}, W
// (total wirelength, over the Steiner trees' W) and S (the mean over nets of
// 3 pins or more of the net's largest ratio of path length to distance), and
// the "best existing tree per net": the shortest of steiner, mst, pd:0 to
// pd:1 (step 0.1) and the shortest-path arborescence (nets of up to 64 pins)
// that meets the bound. `shallow_tradeoff NETFILE|random SVG`: a Markdown
// table on standard output, the trade-off plot into SVG.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "routing/prim_dijkstra.h"
#include "routing/shallow_tree.h"
#include "routing/spanning_tree.h"
#include "routing/steiner_arborescence.h"
#include "routing/steiner_tree.h"

namespace {

struct Net {
    std::vector<Point> pins;
    // Index into pins. It stays 0, the first pin, for a net that has no Source line.
    std::uint32_t source = 0;
};

// Lines before the first NET, and lines with any other keyword, are passed over. A file that can't
// be opened gives an empty list, just as one without NET lines does.
std::vector<Net> readNets(const char* path) {
    std::vector<Net> nets;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        double x = 0, y = 0;
        words >> keyword;
        if (keyword == "NET") nets.emplace_back();
        if ((keyword != "Source" && keyword != "Sink") || nets.empty()) continue;
        words >> name >> x >> y;
        // Taken before the pin is added, so it is that pin's own index: a Source on the third pin
        // line gives 2. If a net has several Source lines, the last one wins.
        if (keyword == "Source")
            nets.back().source = static_cast<std::uint32_t>(nets.back().pins.size());
        // Coordinates are kept as whole ten-thousandths, and the cast cuts off what is left
        // towards zero: 1.23456 becomes 12345. A coordinate missing from the line counts as 0.
        nets.back().pins.push_back(
            {static_cast<std::int32_t>(x * 10000.0), static_cast<std::int32_t>(y * 10000.0)});
    }
    return nets;
}

// 3 to 40 pins over a square, as in a random mix of placed nets.
std::vector<Net> randomNets() {
    // The fixed seed gives the same nets on every run, so two runs' tables can be compared. The
    // source is left at 0, the first pin drawn.
    std::mt19937_64 random(3);
    std::vector<Net> nets(20000);
    for (Net& net : nets) {
        const std::size_t n = 3 + random() % 38;
        for (std::size_t i = 0; i < n; ++i) {
            net.pins.push_back({static_cast<std::int32_t>(random() % 1000000),
                                static_cast<std::int32_t>(random() % 1000000)});
        }
    }
    return nets;
}

// The net's largest ratio of path length to distance from the source.
double shallowness(const Net& net, const RoutingTree& tree) {
    const std::size_t n = net.pins.size();
    // Tree nodes are numbered with the pins first and the branch points after them: with 5 pins,
    // node 6 is branchPoints[1].
    const auto at = [&](std::size_t i) { return i < n ? net.pins[i] : tree.branchPoints[i - n]; };
    double worst = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t d = distance(net.pins[net.source], net.pins[i]);
        // A pin lying on the source has no ratio, and dividing by its distance would be a division
        // by zero.
        if (d == 0) continue;
        std::int64_t path = 0;
        // Walks from the pin up to the root, whose parent is -1, adding each edge. Branch points
        // lengthen the path but are not measured themselves. A path of 15 to a pin at distance 10
        // gives 1.5.
        for (std::size_t u = i; tree.parent[u] != -1;
             u = static_cast<std::size_t>(tree.parent[u])) {
            path += distance(at(u), at(static_cast<std::size_t>(tree.parent[u])));
        }
        worst = std::max(worst, double(path) / double(d));
    }
    return worst;
}

struct Curve {
    // Summed over the nets and later divided by the Steiner sum, so long nets weigh more in W,
    // while in S each net counts the same.
    double wirelength = 0;
    double shallowness = 0;  // summed; divided by the nets of 3 pins or more
};

}  // namespace

// One pass over the nets fills the sums, then the table and the plot are made from them. Nothing
// goes to standard output before that pass ends, so exit code 2 leaves no partial table.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shallow_tradeoff NETFILE|random SVG\n");
        return 1;
    }
    const std::vector<Net> nets =
        std::string(argv[1]) == "random" ? randomNets() : readNets(argv[1]);
    // Fractions over 100, in rising order; the search for a dominating EPS further down relies on
    // that order.
    const std::vector<Epsilon> epsilons = {{0, 100},  {5, 100},   {10, 100}, {20, 100},
                                           {50, 100}, {100, 100}, {200, 100}};
    std::vector<Curve> shallow(epsilons.size()), best(epsilons.size()), pd(11);
    Curve steiner, mst;
    std::size_t counted = 0;
    for (const Net& net : nets) {
        // Smaller nets are left out of the wirelength sums too, not just out of the mean, so W and
        // S describe the same nets.
        if (net.pins.size() < 3) continue;
        ++counted;
        // The order matters, as the sums below pick trees by position: 0 is steiner, 1 is mst, 2 +
        // a is pd with alpha a/10, and the arborescence comes last. The last has no row of its own
        // and only competes for the best tree.
        std::vector<RoutingTree> existing;
        existing.push_back(steinerTree(net.pins, net.source));
        existing.push_back({spanningTreeParents(net.pins, net.source), {}});
        for (std::uint64_t a = 0; a <= 10; ++a) {
            existing.push_back({primDijkstraTree(net.pins, net.source, Alpha{a, 10}), {}});
        }
        existing.push_back(steinerArborescence(net.pins, net.source));
        steiner.wirelength += double(wirelength(net.pins, existing[0]));
        steiner.shallowness += shallowness(net, existing[0]);
        mst.wirelength += double(wirelength(net.pins, existing[1]));
        mst.shallowness += shallowness(net, existing[1]);
        for (std::size_t a = 0; a <= 10; ++a) {
            pd[a].wirelength += double(wirelength(net.pins, existing[2 + a]));
            pd[a].shallowness += shallowness(net, existing[2 + a]);
        }
        for (std::size_t k = 0; k < epsilons.size(); ++k) {
            const RoutingTree tree = shallowTree(net.pins, net.source, epsilons[k]);
            // Checked before the tree is counted: a shallow tree that broke its bound could look
            // shorter than the rivals that have to keep it.
            if (!meetsShallowBound(net.pins, tree, net.source, epsilons[k])) {
                std::fprintf(stderr, "a net beyond its bound\n");
                return 2;
            }
            shallow[k].wirelength += double(wirelength(net.pins, tree));
            shallow[k].shallowness += shallowness(net, tree);
            // Points into existing, which must not grow while this is in use. On equal length the
            // earlier tree stays, and that decides whose shallowness is added.
            const RoutingTree* lightest = nullptr;
            std::int64_t length = 0;
            for (const RoutingTree& candidate : existing) {
                if (!meetsShallowBound(net.pins, candidate, net.source, epsilons[k])) continue;
                const std::int64_t l = wirelength(net.pins, candidate);
                if (lightest == nullptr || l < length) lightest = &candidate, length = l;
            }
            // When no existing tree meets the bound, the shallow tree stands in for it. The net
            // then adds the same to both sums, which draws the reported gap towards zero instead
            // of dropping the net from one side.
            if (lightest == nullptr) lightest = &tree, length = wirelength(net.pins, tree);
            best[k].wirelength += double(length);
            best[k].shallowness += shallowness(net, *lightest);
        }
    }
    const double w = steiner.wirelength;
    const double n = double(counted);
    std::printf("%zu nets of 3 pins or more\n\n", counted);
    std::printf(
        "| EPS | shallow W | best existing W | shallow below best | shallow S | best S |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (std::size_t k = 0; k < epsilons.size(); ++k) {
        // The gap compares the two sums directly: 1.04x against 1.05x prints 0.95%. It is negative
        // when the shallow trees are longer in total.
        std::printf("| %.2f | %.4fx | %.4fx | %.2f%% | %.4f | %.4f |\n",
                    double(epsilons[k].numerator) / double(epsilons[k].denominator),
                    shallow[k].wirelength / w, best[k].wirelength / w,
                    100 * (1 - shallow[k].wirelength / best[k].wirelength),
                    shallow[k].shallowness / n, best[k].shallowness / n);
    }
    std::printf("\n| tree | W | S | a shallow:EPS with W and S no larger |\n|---|---|---|---|\n");
    std::printf("| steiner | 1.0000x | %.4f | |\n", steiner.shallowness / n);
    std::printf("| mst | %.4fx | %.4f | |\n", mst.wirelength / w, mst.shallowness / n);
    for (std::size_t a = 0; a <= 10; ++a) {
        std::string dominated = "none";
        // Stops at the first match, which is the smallest EPS that is no worse on both counts.
        // Comparing raw sums is enough, since both sides cover the same nets and would be divided
        // by the same numbers.
        for (std::size_t k = 0; k < epsilons.size(); ++k) {
            if (shallow[k].wirelength <= pd[a].wirelength &&
                shallow[k].shallowness <= pd[a].shallowness) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f",
                              double(epsilons[k].numerator) / double(epsilons[k].denominator));
                dominated = text;
                break;
            }
        }
        std::printf("| pd:%.1f | %.4fx | %.4f | %s |\n", double(a) / 10, pd[a].wirelength / w,
                    pd[a].shallowness / n, dominated.c_str());
    }

    // The plot: wirelength (over steiner's) against shallowness.
    std::ofstream svg(argv[2]);
    // The axes must reach the largest value of every curve drawn. Steiner's own W is 1 by
    // definition, so maxW starts there; mst is in the table but not in the plot.
    double maxS = steiner.shallowness / n, maxW = 1;
    for (const auto* curve : {&shallow, &best}) {
        for (const Curve& c : *curve)
            maxS = std::max(maxS, c.shallowness / n), maxW = std::max(maxW, c.wirelength / w);
    }
    for (const Curve& c : pd)
        maxS = std::max(maxS, c.shallowness / n), maxW = std::max(maxW, c.wirelength / w);
    const double left = 70, top = 30, width = 520, height = 320;
    // Maps 1 to the left edge and maxS to the right: with maxS 3, a value of 2 lands at 70 + 260 =
    // 330.
    const auto px = [&](double s) { return left + (s - 1) / (maxS - 1) * width; };
    // SVG's y grows downwards, hence the subtraction: W of 1 sits on the bottom axis at 350, and
    // the top at 30 stands for 2% above maxW, which leaves some room over the highest point.
    const auto py = [&](double v) { return top + height - (v - 1) / (maxW * 1.02 - 1) * height; };
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"680\" height=\"420\" "
           "font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"680\" height=\"420\" "
           "fill=\"white\"/>\n";
    svg << "<line x1=\"" << left << "\" y1=\"" << top + height << "\" x2=\"" << left + width
        << "\" y2=\"" << top + height << "\" stroke=\"black\"/>\n<line x1=\"" << left << "\" y1=\""
        << top << "\" x2=\"" << left << "\" y2=\"" << top + height << "\" stroke=\"black\"/>\n";
    svg << "<text x=\"" << left + width / 2 - 120 << "\" y=\"" << top + height + 35
        << "\">S: mean largest path / distance (1 = shortest paths)</text>\n";
    svg << "<text x=\"15\" y=\"" << top + height / 2 << "\" transform=\"rotate(-90 15 "
        << top + height / 2 << ")\">W / W(steiner)</text>\n";
    // Five evenly spaced labels per axis, with the same end values as px and py; a change of scale
    // there has to be made here too.
    for (int t = 0; t <= 4; ++t) {
        const double s = 1 + (maxS - 1) * t / 4, v = 1 + (maxW * 1.02 - 1) * t / 4;
        char label[32];
        std::snprintf(label, sizeof label, "%.2f", s);
        svg << "<text x=\"" << px(s) - 12 << "\" y=\"" << top + height + 16 << "\">" << label
            << "</text>\n";
        std::snprintf(label, sizeof label, "%.3f", v);
        svg << "<text x=\"" << left - 45 << "\" y=\"" << py(v) + 4 << "\">" << label << "</text>\n";
    }
    // Joins the points in the order of their EPS or alpha, not sorted by position. The row sets
    // the height of the legend line, 15 units apart, so each curve needs its own.
    const auto polyline = [&](const std::vector<Curve>& curve, const char* colour, const char* name,
                              int row) {
        svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\"";
        for (const Curve& c : curve)
            svg << px(c.shallowness / n) << "," << py(c.wirelength / w) << " ";
        svg << "\"/>\n";
        for (const Curve& c : curve) {
            svg << "<circle cx=\"" << px(c.shallowness / n) << "\" cy=\"" << py(c.wirelength / w)
                << "\" r=\"3\" fill=\"" << colour << "\"/>\n";
        }
        svg << "<text x=\"" << left + width - 150 << "\" y=\"" << top + 15 * row << "\" fill=\""
            << colour << "\">" << name << "</text>\n";
    };
    polyline(shallow, "#c0392b", "shallow:EPS", 1);
    polyline(best, "#7f8c8d", "best existing tree per net", 2);
    polyline(pd, "#2471a3", "pd:ALPHA", 3);
    // Steiner is a single point rather than a curve, and lies on the bottom axis because W is
    // measured against it.
    svg << "<circle cx=\"" << px(steiner.shallowness / n) << "\" cy=\"" << py(1)
        << "\" r=\"5\" fill=\"black\"/>\n"
        << "<text x=\"" << px(steiner.shallowness / n) - 50 << "\" y=\"" << py(1) - 8
        << "\">steiner</text>\n</svg>\n";
    return 0;
}
