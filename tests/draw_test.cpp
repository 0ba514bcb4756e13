// velmora --draw end to end: the SVG is well-formed, draws every pin and edge,
// renders in a real renderer, selects nets, and refuses bad tree files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "png_image.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::RunOptions;
using testing_support::runVelmora;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// A small XML reader: checks nesting, quoting and entities, and lists the
// elements. Fails the test on anything not well formed.
std::vector<Element> parseXml(const std::string& text) {
    std::vector<Element> elements;
    std::vector<std::string> open;
    const auto entityOk = [&](std::size_t at) {
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (text.compare(at, std::strlen(entity), entity) == 0) return true;
        }
        return false;
    };
    std::size_t i = 0;
    if (text.rfind("<?xml", 0) == 0) i = text.find("?>") + 2;
    while (i < text.size()) {
        if (text[i] != '<') {
            if (text[i] == '&') {
                EXPECT_TRUE(entityOk(i)) << "bad entity at " << i;
            }
            if (text[i] == '>') ADD_FAILURE() << "stray '>' at " << i;
            ++i;
            continue;
        }
        const std::size_t end = text.find('>', i);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unclosed tag at " << i;
            break;
        }
        std::string tag = text.substr(i + 1, end - i - 1);
        i = end + 1;
        if (tag[0] == '/') {
            EXPECT_FALSE(open.empty());
            if (open.empty()) break;
            EXPECT_EQ(tag.substr(1), open.back());
            open.pop_back();
            continue;
        }
        const bool selfClosing = tag.back() == '/';
        if (selfClosing) tag.pop_back();
        Element element;
        std::size_t k = tag.find_first_of(" \n");
        element.name = tag.substr(0, k);
        while (k != std::string::npos && k < tag.size()) {
            while (k < tag.size() && tag[k] == ' ') ++k;
            if (k >= tag.size()) break;
            const std::size_t equals = tag.find('=', k);
            EXPECT_NE(equals, std::string::npos) << tag;
            if (equals == std::string::npos || tag[equals + 1] != '"') {
                ADD_FAILURE() << "unquoted attribute in " << tag;
                break;
            }
            const std::size_t close = tag.find('"', equals + 2);
            const std::string key = tag.substr(k, equals - k);
            EXPECT_TRUE(
                element.attributes.emplace(key, tag.substr(equals + 2, close - equals - 2)).second)
                << "attribute twice: " << key;
            k = close + 1;
        }
        elements.push_back(element);
        if (!selfClosing) open.push_back(element.name);
    }
    EXPECT_TRUE(open.empty()) << "unclosed elements";
    return elements;
}

std::size_t countOf(const std::vector<Element>& elements, const std::string& name) {
    std::size_t n = 0;
    for (const auto& e : elements) n += e.name == name;
    return n;
}

struct TreeCounts {
    std::size_t sources = 0, sinks = 0, steiner = 0, edges = 0;
};

TreeCounts countTree(const std::string& tree) {
    TreeCounts counts;
    std::istringstream in(tree);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pin\t", 0) != 0) continue;
        std::istringstream fields(line);
        std::string pin, type;
        long long number, x, y, parent;
        fields >> pin >> number >> type >> x >> y >> parent;
        counts.sources += type == "source";
        counts.sinks += type == "sink";
        counts.steiner += type == "steiner";
        counts.edges += parent != 0;
    }
    return counts;
}

struct Chip {
    TempDir dir;
    Chip() {
        fs::create_directories(dir.path() / "DATA/chip");
        fs::copy_file(fs::path(VELMORA_EXAMPLES) / "DATA/chip/chip.net",
                      dir.path() / "DATA/chip/chip.net");
        EXPECT_EQ(runVelmora(dir.path(), {"--topology", "steiner", "chip"}).status, 0);
    }
    std::string tree() const { return readFile(dir.path() / "DATA/chip/chip.tre"); }
};

TEST(Draw, EveryPinAMarkerEveryEdgeAPathInWellFormedSvg) {
    Chip chip;
    const auto result = runVelmora(chip.dir.path(), {"--draw", "chip"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto elements = parseXml(result.out);
    const TreeCounts counts = countTree(chip.tree());
    ASSERT_GT(counts.steiner, 0u);
    EXPECT_EQ(countOf(elements, "rect"), counts.sources + 1);  // and the background
    EXPECT_EQ(countOf(elements, "circle"), counts.sinks + counts.steiner);
    EXPECT_EQ(countOf(elements, "path"), counts.edges + 1);  // and the scale bar
    EXPECT_EQ(countOf(elements, "title"), 14u);
    EXPECT_NE(result.out.find("chip: 14 nets, 134 pins, wirelength "), std::string::npos);
}

TEST(Draw, RendersWithPinsOffTheBackground) {
    std::string renderer;
    for (std::string_view path = std::getenv("PATH") ? std::getenv("PATH") : ""; !path.empty();) {
        const auto colon = path.find(':');
        const fs::path candidate = fs::path(path.substr(0, colon)) / "rsvg-convert";
        if (::access(candidate.c_str(), X_OK) == 0) {
            renderer = candidate.string();
            break;
        }
        path.remove_prefix(colon == std::string_view::npos ? path.size() : colon + 1);
    }
    if (renderer.empty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    Chip chip;
    RunOptions options;
    options.standardOutput = (chip.dir.path() / "chip.svg").string();
    ASSERT_EQ(runVelmora(chip.dir.path(), {"--draw", "chip"}, options).status, 0);
    const std::string png = (chip.dir.path() / "chip.png").string();
    ASSERT_EQ(
        std::system(("rsvg-convert -o '" + png + "' '" + options.standardOutput + "'").c_str()), 0);
    const auto image = testing_support::decodePng(readFile(png));
    ASSERT_TRUE(image);
    const auto elements = parseXml(readFile(options.standardOutput));
    const auto& svg = elements.front();
    const double scale =
        std::stod(svg.attributes.at("width")) / std::stod(svg.attributes.at("viewBox").substr(4));
    ASSERT_EQ(image->width, std::stoul(svg.attributes.at("width")));
    const auto background = [&](double x, double y) {
        const auto* p =
            image->at(static_cast<std::uint32_t>(x * scale), static_cast<std::uint32_t>(y * scale));
        return p[0] > 240 && p[1] > 240 && p[2] > 240;
    };
    // The drawing's background, the first source (a square centred on its
    // position) and the first sink.
    EXPECT_TRUE(background(1, 1));
    bool sourceSeen = false, sinkSeen = false;
    for (const auto& e : elements) {
        if (e.name == "rect" && e.attributes.count("transform") && !sourceSeen) {
            EXPECT_FALSE(
                background(std::stod(e.attributes.at("x")), std::stod(e.attributes.at("y"))));
            sourceSeen = true;
        }
        if (e.name == "circle" && e.attributes.count("fill") && !sinkSeen) {
            EXPECT_FALSE(
                background(std::stod(e.attributes.at("cx")), std::stod(e.attributes.at("cy"))));
            sinkSeen = true;
        }
    }
    EXPECT_TRUE(sourceSeen && sinkSeen);
}

TEST(Draw, NetSelectionAndUnknownNet) {
    Chip chip;
    auto result = runVelmora(chip.dir.path(), {"--draw", "--net", "n3", "--net", "n5", "chip"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto elements = parseXml(result.out);
    EXPECT_EQ(countOf(elements, "title"), 2u);
    EXPECT_NE(result.out.find("<title>n3: "), std::string::npos);
    EXPECT_NE(result.out.find("<title>n5: "), std::string::npos);
    result = runVelmora(chip.dir.path(), {"--draw", "--net", "n3", "--net", "nope", "chip"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmora: ./DATA/chip/chip.tre: no net named 'nope'\n");
    result = runVelmora(chip.dir.path(), {"--net", "n3", "chip"});
    EXPECT_EQ(result.status, 1);
}

struct BadTree {
    const char* name;
    std::string body;  // after the header
    std::string err;   // after "velmora: ./DATA/c/c.tre:"
};

void PrintTo(const BadTree& c, std::ostream* os) {
    *os << c.name;
}

class MalformedTree : public testing::TestWithParam<BadTree> {};

const std::string kHeader = "Circuit\tc\n#\tpinID\ttype\tx\ty\tparentID\n\n";

TEST_P(MalformedTree, FailsAtItsLineAndWritesNothing) {
    TempDir dir;
    writeFile(dir.path() / "DATA/c/c.tre", GetParam().body);
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmora: ./DATA/c/c.tre:" + GetParam().err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedTree,
    testing::Values(
        BadTree{"NotATreeFile", "NET n\n",
                "1: not a tree file: the first line must be 'Circuit<TAB>NAME'"},
        BadTree{"BadColumnHeader", "Circuit\tc\n#\tpin\n\n",
                "2: not a tree file: the second line must be the column header"},
        BadTree{"FiveFields", kHeader + "TREE\tn\nPin\t1\tsource\t0\t0\n",
                "5: a Pin line needs six tab-separated fields: Pin ID TYPE X Y PARENT"},
        BadTree{"UnknownType", kHeader + "TREE\tn\nPin\t1\tsource\t0\t0\t0\nPin\t2\tpin\t1\t1\t1\n",
                "6: unknown pin type 'pin'"},
        BadTree{"NotANumber", kHeader + "TREE\tn\nPin\t1\tsource\t0.5\t0\t0\n",
                "5: a pin's number, coordinates and parent must be 32-bit whole numbers"},
        BadTree{"OutOfRange", kHeader + "TREE\tn\nPin\t1\tsource\t2147483648\t0\t0\n",
                "5: a pin's number, coordinates and parent must be 32-bit whole numbers"},
        BadTree{"Garbage", kHeader + "TREE\tn\nENDTREE \t\n\nhello\n",
                "7: expected a TREE, Pin or ENDTREE line"},
        BadTree{"EmptyLineInsideATree",
                kHeader + "TREE\tn\nPin\t1\tsource\t0\t0\t0\n\nPin\t2\tsink\t0\t0\t1\n",
                "6: empty line inside a tree"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Draw, OverTheLimitDrawsTheFirstNetsAndSaysHowManyWereLeftOut) {
    TempDir dir;
    std::string tree = kHeader;
    for (int net = 0; net < 20003; ++net) {
        tree += "TREE\tn" + std::to_string(net) + "\nPin\t" + std::to_string(net + 1) +
                "\tsource\t" + std::to_string(net) + "\t0\t0\nENDTREE \t\n\n";
    }
    writeFile(dir.path() / "DATA/c/c.tre", tree);
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(countOf(parseXml(result.out), "title"), 20000u);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: drew the first 20000 nets; 3 more were left out (a picture "
              "holds at most 20000 nets and 200000 pins); choose nets with --net NETNAME\n");
}

TEST(Draw, CoordinatesAtThe32BitLimitsStayExact) {
    TempDir dir;
    writeFile(dir.path() / "DATA/c/c.tre",
              kHeader +
                  "TREE\tn\nPin\t1\tsource\t-2147483648\t2147483647\t0\n"
                  "Pin\t2\tsink\t2147483647\t-2147483648\t1\nENDTREE \t\n\n");
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    long long sourceX = 0, sourceY = 0, sinkX = 0, sinkY = 0;
    for (const auto& e : parseXml(result.out)) {
        for (const char* key : {"x", "y", "cx", "cy"}) {
            if (e.attributes.count(key) && e.name != "text") {
                EXPECT_EQ(e.attributes.at(key).find_first_not_of("0123456789"), std::string::npos)
                    << "not a whole number: " << e.attributes.at(key);
            }
        }
        if (e.name == "rect" && e.attributes.count("transform")) {
            sourceX = std::stoll(e.attributes.at("x"));
            sourceY = std::stoll(e.attributes.at("y"));
        }
        if (e.name == "circle") {
            sinkX = std::stoll(e.attributes.at("cx"));
            sinkY = std::stoll(e.attributes.at("cy"));
        }
    }
    EXPECT_EQ(sinkX - sourceX, 4294967295LL);
    EXPECT_EQ(sinkY - sourceY, 4294967295LL);  // y points up: the sink is lower
    EXPECT_NE(result.out.find("wirelength 8589934590"), std::string::npos);
}

}  // namespace
