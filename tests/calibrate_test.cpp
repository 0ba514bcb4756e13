// Timing the wire on its layers: --report with --wire-layers gives the SPEF's
// delays, --calibrate fits a technology's values to a routed design, and the
// fit itself (non-negative least squares of relative errors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "parasitics/least_squares.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::tsvRows;
using testing_support::writeFile;

namespace {

const fs::path kNangate = fs::path(VELMORA_EXAMPLES) / "public-design" / "Nangate45.lef";
const fs::path kRouted = fs::path(VELMORA_EXAMPLES) / "routed-gcd45";

TEST(LeastSquares, RecoversExactCoefficientsAndKeepsThemAtLeastZero) {
    // y = 2 a + 3 b, relative weights; the third column is never used.
    const std::vector<double> x = {1, 0, 0, 0, 1, 0, 1, 1, 0, 4, 1, 0};
    const std::vector<double> y = {2, 3, 5, 11};
    const auto samples = [](const std::vector<double>& x, std::vector<double> y,
                            std::size_t columns) {
        return Samples{columns, std::move(y), [x, columns](std::size_t i, double* row) {
                           std::copy_n(x.begin() + std::ptrdiff_t(i * columns), columns, row);
                       }};
    };
    const LinearFit fit = fitRelative(samples(x, y, 3), {1, 1, 7});
    EXPECT_NEAR(fit.coefficients[0], 2, 1e-3);
    EXPECT_NEAR(fit.coefficients[1], 3, 1e-3);
    EXPECT_EQ(fit.coefficients[2], 7);  // its prior
    EXPECT_NEAR(fit.rSquared, 1, 1e-6);
    EXPECT_EQ(fit.samples, 4u);
    // A column that explains what the others leave has a partial R^2 near 1;
    // one that explains nothing more (y needs no c) near 0; an unused one 0.
    const std::vector<double> x4 = {1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 4, 1, 0, 0, 2, 3, 0, 0};
    const std::vector<double> y4 = {2, 3, 5, 11, 13};
    const Samples four = samples(x4, y4, 4);
    const std::vector<double> prior4 = {1, 1, 1, 0};
    const auto partial = partialRSquared(four, prior4, fitRelative(four, prior4));
    EXPECT_GT(partial[0], 0.99);
    EXPECT_GT(partial[1], 0.99);
    EXPECT_LT(partial[2], 0.01);
    EXPECT_EQ(partial[3], 0);
    // What would need a negative coefficient gets 0 instead.
    const LinearFit clamped = fitRelative(samples({1, 1, 1, 0}, {1, 2}, 2), {0, 0});
    EXPECT_GE(clamped.coefficients[0], 0);
    EXPECT_GE(clamped.coefficients[1], 0);
}

// Columns the samples hardly tell apart: the fit is the exact minimum (near
// y's own coefficients, 3 and 1), which an iteration from the prior (1, 1)
// stops short of; and where the minimum of a column is below 0, that column
// is 0 and the others the minimum without it.
TEST(LeastSquares, ReachesTheExactMinimumOnCorrelatedColumns) {
    std::vector<double> x;
    std::vector<double> y;
    for (const double e : {0.04, 0.05, 0.06, 0.045, 0.055}) {
        x.insert(x.end(), {1, 1 + e});
        y.push_back(3 * 1 + 1 * (1 + e));
    }
    const Samples samples{2, y, [&x](std::size_t i, double* row) {
                              std::copy_n(x.begin() + std::ptrdiff_t(2 * i), 2, row);
                          }};
    const LinearFit fit = fitRelative(samples, {1, 1});
    // The closed form: the weighted normal equations, each diagonal pulled
    // by 10^-6 of itself towards the prior.
    double a[2][2] = {{0, 0}, {0, 0}};
    double b[2] = {0, 0};
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double w = 1 / (y[i] * y[i]);
        for (int j = 0; j < 2; ++j) {
            b[j] += w * x[2 * i + j] * y[i];
            for (int k = 0; k < 2; ++k) a[j][k] += w * x[2 * i + j] * x[2 * i + k];
        }
    }
    for (int j = 0; j < 2; ++j) {
        b[j] += 1e-6 * a[j][j] * 1;
        a[j][j] += 1e-6 * a[j][j];
    }
    const double det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double first = (b[0] * a[1][1] - a[0][1] * b[1]) / det;
    const double second = (a[0][0] * b[1] - a[1][0] * b[0]) / det;
    EXPECT_NEAR(fit.coefficients[0], first, 1e-6 * first);
    EXPECT_NEAR(fit.coefficients[1], second, 1e-6 * second);
    // Close to y's own coefficients: the pull moves them a little.
    EXPECT_NEAR(fit.coefficients[0], 3, 0.1);
    EXPECT_NEAR(fit.coefficients[1], 1, 0.1);
    // y = 2 a - b on (a, b) = (1, 1), (2, 1), (1, 2): b at 0, a the weighted
    // least squares of y on a alone, sum(a y / y^2) / sum(a^2 / y^2).
    const std::vector<double> x2 = {1, 1, 2, 1, 1, 2};
    const std::vector<double> y2 = {1, 3, 0.5};
    const Samples clamped{2, y2, [&x2](std::size_t i, double* row) {
                              std::copy_n(x2.begin() + std::ptrdiff_t(2 * i), 2, row);
                          }};
    double ay = 0;
    double aa = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        ay += x2[2 * i] * y2[i] / (y2[i] * y2[i]);
        aa += x2[2 * i] * x2[2 * i] / (y2[i] * y2[i]);
    }
    const LinearFit fitted = fitRelative(clamped, {0, 0});
    EXPECT_EQ(fitted.coefficients[1], 0);
    EXPECT_NEAR(fitted.coefficients[0], ay / aa, 1e-5);
}

// The routed design's placement imported with Steiner trees.
fs::path importRouted(const TempDir& dir) {
    const auto result =
        runVelmora(dir.path(), {"--topology", "steiner", "--from-def",
                                (kRouted / "gcd45.def").string(), "--lef", kNangate.string(),
                                "--wire-layers", "metal3,metal2", "--spef", "gcd.spef", "gcd"});
    EXPECT_EQ(result.status, 0) << result.err;
    return dir.path() / "gcd.spef";
}

// "NET\tPIN" with the pin as the SPEF's analyser names it ("INST:PIN", a
// port by its name) to the delay.
std::map<std::string, double> delaysBySink(const std::string& tsv, int column, bool fromReport) {
    std::map<std::string, double> delays;
    const auto rows = tsvRows(tsv);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::string pin = rows[i][1];
        std::string net = rows[i][0];
        if (fromReport) {
            // The SPEF's names keep only the escapes of brackets.
            std::string kept;
            for (std::size_t k = 0; k < net.size(); ++k) {
                const bool bracket = k + 1 < net.size() && (net[k + 1] == '[' || net[k + 1] == ']');
                if (net[k] != '\\' || bracket) kept.push_back(net[k]);
            }
            net = kept;
            if (pin.rfind("PIN/", 0) == 0) pin = pin.substr(4);
            const auto slash = pin.rfind('/');
            if (slash != std::string::npos) pin[slash] = ':';
        }
        delays[net + "\t" + pin] = std::stod(rows[i][static_cast<std::size_t>(column)]);
    }
    return delays;
}

TEST(LayeredReport, EverySinksDelayIsTheSpefs) {
    TempDir dir;
    const fs::path spef = importRouted(dir);
    const auto report =
        runVelmora(dir.path(), {"--report", "--sinks", "--from-def",
                                (kRouted / "gcd45.def").string(), "--lef", kNangate.string(),
                                "--wire-layers", "metal3,metal2", "--sink-load", "1.5", "gcd"});
    ASSERT_EQ(report.status, 0) << report.err;
    const auto compare = runVelmora(dir.path(), {"--compare-spef", spef.string(), "--sinks",
                                                 "--sink-load", "1.5", spef.string()});
    ASSERT_EQ(compare.status, 0) << compare.err;
    const auto reported = delaysBySink(report.out, 3, true);
    const auto fromSpef = delaysBySink(compare.out, 2, false);
    ASSERT_GT(reported.size(), 600u);
    ASSERT_EQ(reported.size(), fromSpef.size());
    for (const auto& [sink, delay] : fromSpef) {
        ASSERT_EQ(reported.count(sink), 1u) << sink;
        EXPECT_NEAR(reported.at(sink), delay, 1e-8 * delay + 1e-12) << sink;
    }
    // The summary's largest delay is the largest sink's; --nets has it per net.
    const auto summary =
        runVelmora(dir.path(), {"--report", "--from-def", (kRouted / "gcd45.def").string(), "--lef",
                                kNangate.string(), "--wire-layers", "metal3,metal2", "--sink-load",
                                "1.5", "gcd"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    double largest = 0;
    for (const auto& [sink, delay] : fromSpef) largest = std::max(largest, delay);
    const auto at = summary.out.find("elmore_max\t");
    ASSERT_NE(at, std::string::npos) << summary.out;
    EXPECT_NEAR(std::stod(summary.out.substr(at + 11)), largest, 1e-8 * largest);
}

// The gcd DEF with the nets of its NETS section in reverse order; with
// `dropPin`, its first net without its last connection.
std::string reorderedDef(bool dropPin) {
    const std::string def = readFile(kRouted / "gcd45.def");
    const std::size_t begin = def.find("\n", def.find("\nNETS ") + 1) + 1;
    const std::size_t end = def.find("END NETS");
    std::vector<std::string> nets;
    for (std::size_t at = begin; at < end;) {
        std::size_t next = def.find("\n    - ", at);
        next = next == std::string::npos || next > end ? end : next + 1;
        nets.push_back(def.substr(at, next - at));
        at = next;
    }
    if (dropPin) {
        std::string& first = nets.front();
        const std::size_t close = first.find(" ) + USE");
        first.erase(first.rfind(" (", close), close + 2 - first.rfind(" (", close));
    }
    std::string reordered = def.substr(0, begin);
    for (auto net = nets.rbegin(); net != nets.rend(); ++net) reordered += *net;
    return reordered + def.substr(end);
}

// A DEF that lists the same nets in another order pairs each net with its
// own pins; one whose net has other pins names that net.
TEST(LayeredReport, PairsNetsByNameAndPinCount) {
    TempDir dir;
    importRouted(dir);
    const auto report = [&](const std::string& def) {
        return runVelmora(dir.path(), {"--report", "--nets", "--from-def", def, "--lef",
                                       kNangate.string(), "--wire-layers", "metal3,metal2", "gcd"});
    };
    const auto original = report((kRouted / "gcd45.def").string());
    ASSERT_EQ(original.status, 0) << original.err;
    writeFile(dir.path() / "reordered.def", reorderedDef(false));
    const auto reordered = report("reordered.def");
    ASSERT_EQ(reordered.status, 0) << reordered.err;
    EXPECT_EQ(reordered.out, original.out);
    writeFile(dir.path() / "other.def", reorderedDef(true));
    const auto other = report("other.def");
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("velmora: other.def: net clk has 1 pin, not the 2 of "
                             "./DATA/gcd/gcd.net"),
              std::string::npos)
        << other.err;
}

TEST(LayeredReport, ADesignThatIsNotTheImportedOneIsNamed) {
    TempDir dir;
    importRouted(dir);
    const fs::path design = fs::path(VELMORA_EXAMPLES) / "design";
    const auto result =
        runVelmora(dir.path(), {"--report", "--from-def", (design / "small.def").string(), "--lef",
                                (design / "small.lef").string(), "--lef", kNangate.string(),
                                "--wire-layers", "metal3,metal2", "gcd"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("./DATA/gcd/gcd.net: is it the design gcd was imported from?"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("elmore_max"), std::string::npos) << result.out;
}

// A tiny technology: M1 horizontal and M2 vertical, 1 ohm and 0.01 fF a
// micron in the LEF, 4 ohm a cut of V1.
const char* const kTechnology =
    "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n"
    "LAYER M1\n  TYPE ROUTING ;\n  DIRECTION HORIZONTAL ;\n  WIDTH 0.1 ;\n"
    "  RESISTANCE RPERSQ 0.1 ;\n  CAPACITANCE CPERSQDIST 1e-4 ;\n  EDGECAPACITANCE 0 ;\nEND M1\n"
    "LAYER V1\n  TYPE CUT ;\n  RESISTANCE 4 ;\nEND V1\n"
    "LAYER M2\n  TYPE ROUTING ;\n  DIRECTION VERTICAL ;\n  WIDTH 0.1 ;\n"
    "  RESISTANCE RPERSQ 0.1 ;\n  CAPACITANCE CPERSQDIST 1e-4 ;\n  EDGECAPACITANCE 0 ;\nEND M2\n"
    "VIA V12 DEFAULT\n  LAYER M1 ;\n    RECT -0.05 -0.05 0.05 0.05 ;\n  LAYER V1 ;\n"
    "    RECT -0.05 -0.05 0.05 0.05 ;\n  LAYER M2 ;\n    RECT -0.05 -0.05 0.05 0.05 ;\nEND V12\n"
    "END LIBRARY\n";

// Four routed nets between ports on M1, counted by hand (microns):
//   n1: 10 on M1, a V12 up, 5 on M2, a V12 down: 2 cuts in series;
//   n2: 8 on M2 between two V12: 2 cuts;
//   n3: 18 on M1 (a VIRTUAL jump of 2 is no wire; a RECT patch no length);
//   n4: 4 on M2 between two vias of 2 cuts each (the DEF's VIAS): 1 cut in series.
// M1 28, M2 17, 6 vias for 8 pins.
std::string routedDef(bool routed) {
    std::string def =
        "VERSION 5.8 ;\nDESIGN t ;\nUNITS DISTANCE MICRONS 1000 ;\n"
        "VIAS 1 ;\n- V12X2 + RECT M1 ( -100 -50 ) ( 100 50 ) + RECT V1 ( -100 -50 ) ( -20 50 ) "
        "+ RECT V1 ( 20 -50 ) ( 100 50 ) + RECT M2 ( -100 -50 ) ( 100 50 ) ;\nEND VIAS\n"
        "PINS 8 ;\n";
    const char* pins[8][3] = {{"a", "0", "0"},     {"b", "10000", "5000"}, {"c", "0", "20000"},
                              {"d", "0", "28000"}, {"e", "0", "40000"},    {"f", "20000", "40000"},
                              {"g", "0", "60000"}, {"h", "0", "64000"}};
    for (int k = 0; k < 8; ++k) {
        def += std::string("- ") + pins[k][0] + " + NET n" + std::to_string(k / 2 + 1) +
               " + DIRECTION " + (k % 2 == 0 ? "INPUT" : "OUTPUT") +
               " + LAYER M1 ( -50 -50 ) ( 50 50 ) + PLACED ( " + pins[k][1] + " " + pins[k][2] +
               " ) N ;\n";
    }
    def += "END PINS\nNETS 4 ;\n";
    const char* routes[4] = {
        "+ ROUTED M1 ( 0 0 ) ( 10000 * ) V12 ( * 5000 ) V12",
        "+ ROUTED M1 ( 0 20000 ) V12 ( * 28000 ) V12 N",
        "+ ROUTED M1 ( 0 40000 ) ( 10000 * ) VIRTUAL ( 12000 40000 ) ( 20000 * 0 ) RECT ( -50 "
        "-50 50 50 )",
        "+ ROUTED M2 ( 0 62000 ) ( * 64000 ) V12X2\n  NEW M2 ( 0 62000 ) ( * 60000 ) MASK 1 "
        "V12X2"};
    for (int k = 0; k < 4; ++k) {
        def.append("- n").append(std::to_string(k + 1)).append(" ( PIN ").append(pins[2 * k][0]);
        def.append(" ) ( PIN ").append(pins[2 * k + 1][0]).append(" ) + USE SIGNAL\n  ");
        def.append(routed ? routes[k] : "").append(" ;\n");
    }
    return def + "END NETS\nEND DESIGN\n";
}

// An extraction of those nets made with M1 2 ohm and 0.05 fF a micron, M2 3
// ohm and 0.04 fF, 6 ohm a cut.
std::string extraction() {
    std::string spef =
        "*SPEF \"IEEE 1481-1998\"\n*DESIGN \"t\"\n*DATE \"x\"\n*VENDOR \"x\"\n*PROGRAM \"x\"\n"
        "*VERSION \"1\"\n*DESIGN_FLOW \"x\"\n*DIVIDER /\n*DELIMITER :\n*BUS_DELIMITER [ ]\n"
        "*T_UNIT 1 PS\n*C_UNIT 1 FF\n*R_UNIT 1 OHM\n*L_UNIT 1 HENRY\n\n";
    const struct {
        const char *net, *from, *to;
        double c, r;
    } nets[4] = {{"n1", "a", "b", 0.7, 47},
                 {"n2", "c", "d", 0.32, 36},
                 {"n3", "e", "f", 0.9, 36},
                 {"n4", "g", "h", 0.16, 18}};
    for (const auto& n : nets) {
        spef += std::string("*D_NET ") + n.net + " " + std::to_string(n.c) + "\n*CONN\n*P " +
                n.from + " I\n*P " + n.to + " O\n*CAP\n1 " + n.from + " " +
                std::to_string(n.c / 2) + "\n2 " + n.to + " " + std::to_string(n.c / 2) +
                "\n*RES\n1 " + n.from + " " + n.to + " " + std::to_string(n.r) + "\n*END\n\n";
    }
    return spef;
}

// The figure KEY of a calibration's output, to a part in a thousand.
void expectFigure(const std::map<std::string, std::string>& values, const std::string& key,
                  double expected, const std::string& out) {
    ASSERT_EQ(values.count(key), 1u) << key << " in\n" << out;
    EXPECT_NEAR(std::stod(values.at(key)), expected, 1e-3 * expected) << key;
}

std::map<std::string, std::string> keyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    for (const auto& row : tsvRows(text)) {
        if (row.size() == 2) values[row[0]] = row[1];
    }
    return values;
}

struct Tiny {
    TempDir dir;
    Tiny(bool routed = true) {
        writeFile(dir.path() / "tech.lef", kTechnology);
        writeFile(dir.path() / "t.def", routedDef(routed));
        writeFile(dir.path() / "t.spef", extraction());
        const auto result =
            runVelmora(dir.path(), {"--from-def", "t.def", "--lef", "tech.lef", "t"});
        EXPECT_EQ(result.status, 0) << result.err;
    }
};

TEST(Calibrate, RecoversTheValuesAnExtractionWasMadeWith) {
    Tiny tiny;
    const auto result =
        runVelmora(tiny.dir.path(), {"--calibrate", "t.rc", "--from-def", "t.def", "--lef",
                                     "tech.lef", "--extracted", "t.spef", "t"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto values = keyValues(result.out);
    const auto near = [&](const std::string& key, double expected) {
        expectFigure(values, key, expected, result.out);
    };
    near("routed_length", 45);
    near("vias_per_pin", 0.75);
    near("layer_M1_r", 2);
    near("layer_M2_r", 3);
    near("cut_V1_r", 6);
    near("layer_M1_c", 0.05);
    near("layer_M2_c", 0.04);
    EXPECT_EQ(values.at("horizontal"), "M1");
    EXPECT_EQ(values.at("vertical"), "M2");
    EXPECT_EQ(values.at("nets_fitted"), "4");
    // Four nets are too few to tell the estimate's model's terms apart.
    EXPECT_EQ(values.at("model_nets"), "4");
    EXPECT_EQ(values.count("model_coupling"), 0u);
    EXPECT_NE(result.err.find("4 of t's trees have a net in the extraction, fewer than the 50"),
              std::string::npos)
        << result.err;
    // The estimate's vias (two of 6 ohm on n1, n2 and n4) against the routed
    // ones (6 ohm on each of 5 cuts in series): 30 / 36.
    near("via_scale", 30.0 / 36.0);
    // The layer file gives the estimate's layers those values.
    const std::string file = readFile(tiny.dir.path() / "t.rc");
    const auto valueAfter = [&](const std::string& start) {
        const auto at = file.find("\n" + start);
        return at == std::string::npos ? -1.0 : std::stod(file.substr(at + 1 + start.size()));
    };
    EXPECT_NEAR(valueAfter("routing M1 "), 2, 1e-3) << file;
    EXPECT_NEAR(valueAfter("cut V1 "), 6, 1e-3) << file;
    // The estimate moved towards the extraction.
    for (const std::string kind : {"c", "r"}) {
        EXPECT_LT(std::fabs(std::log(std::stod(values.at(kind + "_median_after")))),
                  std::fabs(std::log(std::stod(values.at(kind + "_median_before")))))
            << kind << "\n"
            << result.out;
    }
    // The layer file written is one --layer-rc reads.
    const auto spef =
        runVelmora(tiny.dir.path(), {"--from-def", "t.def", "--lef", "tech.lef", "--spef", "e.spef",
                                     "--wire-layers", "M1,M2", "--layer-rc", "t.rc", "t"});
    EXPECT_EQ(spef.status, 0) << spef.err;
    EXPECT_NE(spef.err.find("via-scale 0.83333"), std::string::npos) << spef.err;
}

TEST(Calibrate, WithoutAnExtractionKeepsTheLefsValues) {
    Tiny tiny;
    const auto result = runVelmora(
        tiny.dir.path(), {"--calibrate", "t.rc", "--from-def", "t.def", "--lef", "tech.lef", "t"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto values = keyValues(result.out);
    EXPECT_EQ(values.at("layer_M1_r"), "1");
    EXPECT_EQ(values.at("layer_M2_c"), "0.0111");  // the LEF's, times the model's 1.11
    EXPECT_EQ(values.at("cut_V1_vias_per_pin"), "0.75");
    EXPECT_EQ(values.count("c_median_after"), 0u);
    // Routed 4 ohm on 5 cuts in series against the model's 6 vias of 4 ohm.
    EXPECT_NEAR(std::stod(values.at("via_scale")), 20.0 / 24.0, 1e-8);
}

TEST(Calibrate, FailuresSayWhyAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        bool routed;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"NoRoutes",
         {},
         false,
         "velmora: t.def: no routed wires: its NETS have no ROUTED, FIXED or COVER paths "
         "(--calibrate reads a routed design)\n"},
        {"NoTrees",
         {},
         true,
         "velmora: ./DATA/u/u.net: no such file: the estimate's trees are NAME's, imported from "
         "the DEF first"},
        {"AnotherExtraction",
         {"--extracted", "other.spef"},
         true,
         "velmora: other.spef: holds no net of t.def: is it the extraction of that design?\n"},
    };
    for (const Case& c : cases) {
        Tiny tiny(c.routed);
        std::string text = extraction();
        for (std::size_t at; (at = text.find("*D_NET n")) != std::string::npos;)
            text.replace(at, 8, "*D_NET x");
        writeFile(tiny.dir.path() / "other.spef", text);
        std::vector<std::string> arguments = {"--calibrate", "t.rc",  "--from-def",
                                              "t.def",       "--lef", "tech.lef"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.push_back(std::string(c.name) == "NoTrees" ? "u" : "t");
        const auto result = runVelmora(tiny.dir.path(), arguments);
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.name << ": " << result.err;
        EXPECT_FALSE(fs::exists(tiny.dir.path() / "t.rc")) << c.name;
        EXPECT_EQ(readFile(tiny.dir.path() / "t.def"), routedDef(c.routed)) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
    }
}

// The layer file names layers, not cells: calibrated on one routed design, it
// gives its values to another design of the same metal stack with other
// cells (the small example's BUF and SHIFTED).
TEST(Calibrate, TheLayerFileCarriesToAnotherDesignOfTheStack) {
    Tiny tiny;
    ASSERT_EQ(runVelmora(tiny.dir.path(), {"--calibrate", "t.rc", "--from-def", "t.def", "--lef",
                                           "tech.lef", "--extracted", "t.spef", "t"})
                  .status,
              0);
    const fs::path design = fs::path(VELMORA_EXAMPLES) / "design";
    const auto result = runVelmora(
        tiny.dir.path(), {"--from-def", (design / "small.def").string(), "--lef", "tech.lef",
                          "--lef", (design / "small.lef").string(), "--spef", "small.spef",
                          "--wire-layers", "M1,M2", "--layer-rc", "t.rc", "small"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The calibrated values, as the calibration wrote them, are the wire's.
    const std::string file = readFile(tiny.dir.path() / "t.rc");
    const auto valuesOf = [&](const std::string& layer) {
        const auto at = file.find("\nrouting " + layer + " ");
        std::istringstream line(file.substr(at + 10 + layer.size()));
        double r = 0;
        double c = 0;
        line >> r >> c;
        return std::make_pair(r, c);
    };
    const auto [r1, c1] = valuesOf("M1");
    const auto said = result.err.find("horizontal M1 R ");
    ASSERT_NE(said, std::string::npos) << result.err;
    EXPECT_NEAR(std::stod(result.err.substr(said + 16)), r1, 1e-8 * r1) << result.err;
    EXPECT_NEAR(std::stod(result.err.substr(result.err.find(" C ", said) + 3)), c1, 1e-8 * c1);
    EXPECT_NE(result.err.find("(via-scale "), std::string::npos) << result.err;
    EXPECT_NE(readFile(tiny.dir.path() / "small.spef").find("*D_NET "), std::string::npos);
}

// An extraction made by the estimate's own model with known constants: the
// calibration finds them again on the trees, and its layer file gives
// another design of the stack (other cells) the capacitance they give.
TEST(Calibrate, FindsTheCapacitanceModelsOwnConstantsAndCarriesThem) {
    TempDir dir;
    const std::string def = (kRouted / "gcd45.def").string();
    writeFile(dir.path() / "truth.rc",
              "routing metal3 3 0.04\nrouting metal2 3 0.03\ncoupling 0.8\n"
              "pin-capacitance 0.2\n");
    const auto truth = runVelmora(
        dir.path(), {"--from-def", def, "--lef", kNangate.string(), "--spef", "truth.spef",
                     "--wire-layers", "metal3,metal2", "--layer-rc", "truth.rc", "gcd"});
    ASSERT_EQ(truth.status, 0) << truth.err;
    const auto result = runVelmora(
        dir.path(), {"--calibrate", "fit.rc", "--from-def", def, "--lef", kNangate.string(),
                     "--extracted", "truth.spef", "--wire-layers", "metal3,metal2", "gcd"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto values = keyValues(result.out);
    const auto near = [&](const std::string& key, double expected) {
        expectFigure(values, key, expected, result.out);
    };
    near("model_horizontal_c", 0.04);
    near("model_vertical_c", 0.03);
    near("model_coupling", 0.8);
    near("model_pin_c", 0.2);
    EXPECT_LT(std::stod(values.at("model_c_rms_log")), 1e-3) << result.out;
    EXPECT_LT(std::stod(values.at("c_rms_log_after")), 1e-3) << result.out;
    // R keeps the routed fit's make-up, times the factor that centres the
    // trees' R on the extraction's.
    EXPECT_NEAR(std::stod(values.at("r_median_after")), 1, 0.01) << result.out;
    // Carried to the small example, the fitted file gives its nets the C
    // the constants give.
    const fs::path design = fs::path(VELMORA_EXAMPLES) / "design";
    for (const std::string rc : {"truth.rc", "fit.rc"}) {
        const auto spef = runVelmora(
            dir.path(), {"--from-def", (design / "small.def").string(), "--lef", kNangate.string(),
                         "--lef", (design / "small.lef").string(), "--spef", rc + ".spef",
                         "--wire-layers", "metal3,metal2", "--layer-rc", rc, "small"});
        ASSERT_EQ(spef.status, 0) << spef.err;
    }
    const auto compare = runVelmora(dir.path(), {"--compare-spef", "fit.rc.spef", "truth.rc.spef"});
    ASSERT_EQ(compare.status, 0) << compare.err;
    const auto figures = keyValues(compare.out);
    EXPECT_NEAR(std::stod(figures.at("c_median")), 1, 1e-3) << compare.out;
    EXPECT_LT(std::stod(figures.at("c_rms_log")), 1e-3) << compare.out;
}

// A LEF via in the generated form (VIARULE, LAYERS, ROWCOL) counts as the
// same via written with its shapes.
TEST(Calibrate, AGeneratedLefViaCountsAsItsShapes) {
    Tiny tiny;
    std::string technology = kTechnology;
    const std::size_t begin = technology.find("VIA V12 DEFAULT");
    const std::size_t end = technology.find("END V12\n") + 8;
    technology.replace(begin, end - begin,
                       "VIA V12 DEFAULT\n  VIARULE M1_M2 ;\n  CUTSIZE 0.1 0.1 ;\n"
                       "  LAYERS M1 V1 M2 ;\n  CUTSPACING 0.1 0.1 ;\n  ENCLOSURE 0 0 0 0 ;\n"
                       "  ROWCOL 1 1 ;\nEND V12\n");
    writeFile(tiny.dir.path() / "tech.lef", technology);
    const auto result = runVelmora(
        tiny.dir.path(), {"--calibrate", "t.rc", "--from-def", "t.def", "--lef", "tech.lef", "t"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto values = keyValues(result.out);
    EXPECT_EQ(values.at("cut_V1_vias_per_pin"), "0.75");
    EXPECT_NEAR(std::stod(values.at("via_scale")), 20.0 / 24.0, 1e-8);
}

// An extraction of another design is refused; an extracted net that the DEF
// does not route is left out of the fit, and counted.
TEST(Calibrate, TheExtractionMustBeTheRoutedDesigns) {
    const auto calibrate = [](Tiny& tiny, const std::string& spef) {
        writeFile(tiny.dir.path() / "x.spef", spef);
        return runVelmora(tiny.dir.path(), {"--calibrate", "t.rc", "--from-def", "t.def", "--lef",
                                            "tech.lef", "--extracted", "x.spef", "t"});
    };
    {
        Tiny tiny;
        std::string other = extraction();
        other.replace(other.find("*DESIGN \"t\""), 11, "*DESIGN \"gcd\"");
        const auto result = calibrate(tiny, other);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "velmora: x.spef: is the extraction of the design gcd, not t of t.def\n");
        EXPECT_FALSE(fs::exists(tiny.dir.path() / "t.rc"));
    }
    {
        Tiny tiny;
        std::string few = extraction();
        for (const char* net : {"*D_NET n2", "*D_NET n3", "*D_NET n4"})
            few.replace(few.find(net), 9, "*D_NET zz");
        const auto result = calibrate(tiny, few);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "velmora: x.spef: holds only 1 of the 4 routed nets of t.def: is it the "
                  "extraction of that design?\n");
    }
    {
        Tiny tiny;
        std::string def = routedDef(true);
        const std::string route = "+ ROUTED M1 ( 0 40000 )";
        def.erase(def.find(route), def.find(" ;", def.find(route)) - def.find(route));
        writeFile(tiny.dir.path() / "t.def", def);
        const auto result = calibrate(tiny, extraction());
        ASSERT_EQ(result.status, 0) << result.err;
        const auto values = keyValues(result.out);
        EXPECT_EQ(values.at("nets_fitted"), "3");
        EXPECT_EQ(values.at("nets_left_out"), "1");
        EXPECT_LT(std::stod(values.at("fit_c_rms_log")), 1e-3);
    }
    {
        // The extraction's warnings are given once, though it is read three times.
        Tiny tiny;
        const auto result = calibrate(tiny, extraction() + "*R_NET r 1\n*END\n");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string warning = "1 reduced net (*R_NET) skipped";
        const auto first = result.err.find(warning);
        EXPECT_NE(first, std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(warning, first + 1), std::string::npos) << result.err;
    }
}

// Routes are read as exactly as every DEF point, or refused at their line.
TEST(Calibrate, RouteFaultsAreErrorsAtTheirLine) {
    struct Case {
        const char* label;
        std::string from;  ///< in the routed DEF
        std::string to;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"NotANumber", "( 10000 * ) V12 ( * 5000 )", "( 1e300 * 0 ) V12 ( * 5000 )",
              "'1e300' is not a coordinate (in a route)"},
             {"ExponentTimesZero", "( 10000 * ) V12 ( * 5000 )", "( 1e3 * ) V12 ( * 5000 )",
              "'1e3' is not a coordinate (in a route)"},
             {"OnACutLayer", "+ ROUTED M1 ( 0 0 )", "+ ROUTED V1 ( 0 0 )",
              "the route's layer 'V1' is a CUT layer"},
             {"RowsNotANumber", "- V12X2 + RECT M1 ( -100 -50 ) ( 100 50 )",
              "- V12X2 + VIARULE r + CUTSIZE 80 100 + LAYERS M1 V1 M2 + ROWCOL 1 abc + RECT M1 "
              "( -100 -50 ) ( 100 50 )",
              "ROWCOL takes two whole numbers from 1 to 10000, not 'abc'"},
             {"ViaOfUnknownLayers",
              "+ RECT V1 ( -100 -50 ) ( -20 50 ) + RECT V1 ( 20 -50 ) ( 100 50 ) + RECT M2 ( -100 "
              "-50 ) ( 100 50 )",
              "", "the via 'V12X2' joins no layer of the LEF files"}}) {
        Tiny tiny;
        std::string def = routedDef(true);
        const auto at = def.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.label;
        def.replace(at, c.from.size(), c.to);
        if (std::string(c.label) == "ViaOfUnknownLayers") {
            def.replace(def.find("+ RECT M1 ( -100 -50 ) ( 100 50 )"), 34,
                        "+ RECT Q1 ( -100 -50 ) ( 100 50 )");
        }
        writeFile(tiny.dir.path() / "t.def", def);
        const auto result = runVelmora(tiny.dir.path(), {"--calibrate", "t.rc", "--from-def",
                                                         "t.def", "--lef", "tech.lef", "t"});
        EXPECT_EQ(result.status, 2) << c.label;
        EXPECT_NE(result.err.find("velmora: t.def:"), std::string::npos) << c.label << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.label << ": " << result.err;
        EXPECT_FALSE(fs::exists(tiny.dir.path() / "t.rc")) << c.label;
    }
}

// Figures that cannot be printed leave OUT as it was, and say so once.
TEST(Calibrate, AFailedStandardOutputCommitsNothing) {
    Tiny tiny;
    testing_support::RunOptions full;
    full.standardOutput = (tiny.dir.path() / "full").string();
    if (!testing_support::makeCharacterDevice(full.standardOutput, 1, 7)) {
        GTEST_SKIP() << "only root may make a device node";
    }
    writeFile(tiny.dir.path() / "t.rc", "old\n");
    const auto result =
        runVelmora(tiny.dir.path(),
                   {"--calibrate", "t.rc", "--from-def", "t.def", "--lef", "tech.lef", "t"}, full);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velmora: standard output: No space left on device\n");
    EXPECT_EQ(readFile(tiny.dir.path() / "t.rc"), "old\n");
}

}  // namespace
