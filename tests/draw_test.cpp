// velmora --draw end to end: the SVG is well-formed, draws every pin and edge,
// renders in a real renderer, selects nets, and refuses bad tree files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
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

const std::string& kHeader = testing_support::kTreeHeaderOfC;

// One start tag. The map holds attribute values as they stand in the text, with entities left
// undecoded, and nothing records which element holds which: tests tell elements apart by name and
// attributes.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// A small XML reader: checks nesting, quoting and entities, and lists the
// elements. Fails the test on anything not well formed.
std::vector<Element> parseXml(const std::string& text) {
    std::vector<Element> elements;
    std::vector<std::string> open;
    // The semicolon is part of each comparison, so "&amp" alone fails. So does a numeric reference
    // such as "&#181;": only the five named entities pass.
    const auto entityOk = [&](std::size_t at) {
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (text.compare(at, std::strlen(entity), entity) == 0) return true;
        }
        return false;
    };
    std::size_t i = 0;
    // The declaration has no closing tag. Read as an element it would stay on the open stack and
    // fail the check at the end.
    if (text.rfind("<?xml", 0) == 0) i = text.find("?>") + 2;
    // Text between tags is checked for entities and stray '>' but not stored. Tests that look for
    // a title's wording search the raw output instead.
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
            // EXPECT_FALSE only records the failure and goes on, so the loop must stop here:
            // back() and pop_back() on an empty vector are undefined.
            if (open.empty()) break;
            EXPECT_EQ(tag.substr(1), open.back());
            open.pop_back();
            continue;
        }
        // The slash goes before the attributes are read, so that it is not taken for the start of
        // another one. A self-closing element is listed like the others but never put on the open
        // stack.
        const bool selfClosing = tag.back() == '/';
        if (selfClosing) tag.pop_back();
        Element element;
        // Without attributes k is npos: substr then takes the whole tag as the name, and the
        // attribute loop does not run.
        std::size_t k = tag.find_first_of(" \n");
        element.name = tag.substr(0, k);
        while (k != std::string::npos && k < tag.size()) {
            while (k < tag.size() && tag[k] == ' ') ++k;
            if (k >= tag.size()) break;
            // Each turn reads one key="value". In `rect x="5"` k moves from 4 to 5, equals is 6
            // and close is 9, so the key is "x", the value one character from position 8, and k
            // becomes 10, the tag's length, which ends the loop.
            const std::size_t equals = tag.find('=', k);
            EXPECT_NE(equals, std::string::npos) << tag;
            // When '=' is the last character, tag[equals + 1] reads the string's terminating null,
            // which is not a quote, so the case ends in this failure too.
            if (equals == std::string::npos || tag[equals + 1] != '"') {
                ADD_FAILURE() << "unquoted attribute in " << tag;
                break;
            }
            const std::size_t close = tag.find('"', equals + 2);
            const std::string key = tag.substr(k, equals - k);
            // emplace leaves an existing key alone and returns false in `second`, which is how a
            // repeated attribute, not allowed in XML, is noticed.
            EXPECT_TRUE(
                element.attributes.emplace(key, tag.substr(equals + 2, close - equals - 2)).second)
                << "attribute twice: " << key;
            k = close + 1;
        }
        // Elements are listed as their start tags come, so the vector is in document order and its
        // front is the root. The render test reads the picture's width from there.
        elements.push_back(element);
        if (!selfClosing) open.push_back(element.name);
    }
    EXPECT_TRUE(open.empty()) << "unclosed elements";
    return elements;
}

// Counts exact name matches; each comparison adds 0 or 1.
std::size_t countOf(const std::vector<Element>& elements, const std::string& name) {
    std::size_t n = 0;
    for (const auto& e : elements) n += e.name == name;
    return n;
}

// What the tree file says the picture must hold. It is counted from the file's text, independently
// of the drawing code under test.
struct TreeCounts {
    std::size_t sources = 0, sinks = 0, steiner = 0, edges = 0;
};

TreeCounts countTree(const std::string& tree) {
    TreeCounts counts;
    std::istringstream in(tree);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 is a prefix test. It passes over the header, TREE and ENDTREE
        // lines and the empty ones.
        if (line.rfind("Pin\t", 0) != 0) continue;
        std::istringstream fields(line);
        std::string pin, type;
        long long number, x, y, parent;
        // Extraction with >> splits at the tabs. "Pin\t3\tsink\t71\t2\t1" gives number 3, type
        // sink, position 71,2 and parent 1.
        fields >> pin >> number >> type >> x >> y >> parent;
        counts.sources += type == "source";
        counts.sinks += type == "sink";
        counts.steiner += type == "steiner";
        // Parent 0 means no parent, so every other pin stands for one edge, the one to its parent.
        // The line with parent 1 above adds one sink and one edge.
        counts.edges += parent != 0;
    }
    return counts;
}

// The example circuit converted in a directory of its own, ready for --draw. Each test makes its
// own Chip, so none sees files another has left.
struct Chip {
    TempDir dir;
    Chip() {
        fs::create_directories(dir.path() / "DATA/chip");
        fs::copy_file(fs::path(VELMORA_EXAMPLES) / "DATA/chip/chip.net",
                      dir.path() / "DATA/chip/chip.net");
        // The ASSERT macros return from the function and cannot be used in a constructor, so this
        // is an EXPECT. When the conversion fails, the test body still runs and fails further on.
        EXPECT_EQ(runVelmora(dir.path(), {"--topology", "steiner", "chip"}).status, 0);
    }
    std::string tree() const { return readFile(dir.path() / "DATA/chip/chip.tre"); }
};

// Compares two readings of one tree: the elements of the SVG and the counts from the .tre file.
// The exact sums catch a marker or edge that is missing as well as one drawn twice.
TEST(Draw, EveryPinAMarkerEveryEdgeAPathInWellFormedSvg) {
    Chip chip;
    const auto result = runVelmora(chip.dir.path(), {"--draw", "chip"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto elements = parseXml(result.out);
    const TreeCounts counts = countTree(chip.tree());
    // Without Steiner points the circle count below would hold even if they were never drawn, so
    // the example must have some.
    ASSERT_GT(counts.steiner, 0u);
    EXPECT_EQ(countOf(elements, "rect"), counts.sources + 1);  // and the background
    EXPECT_EQ(countOf(elements, "circle"), counts.sinks + counts.steiner);
    EXPECT_EQ(countOf(elements, "path"), counts.edges + 1);  // and the scale bar
    // One title for each of the chip's 14 nets. A title element on the picture itself would make
    // it 15.
    EXPECT_EQ(countOf(elements, "title"), 14u);
    EXPECT_NE(result.out.find("chip: 14 nets, 134 pins, wirelength "), std::string::npos);
}

// The path of rsvg-convert, or empty when it is not installed.
std::string svgRenderer() {
    // Walks PATH as a shell does, the first match winning. The loop has no step expression: the
    // end of the body cuts off the entry just tried. An unset PATH counts as empty and gives no
    // renderer.
    for (std::string_view path = std::getenv("PATH") ? std::getenv("PATH") : ""; !path.empty();) {
        const auto colon = path.find(':');
        const fs::path candidate = fs::path(path.substr(0, colon)) / "rsvg-convert";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        // From "/usr/bin:/bin" the first turn removes nine characters, the colon included, and
        // leaves "/bin". The second finds no colon and removes the rest, which ends the loop.
        path.remove_prefix(colon == std::string_view::npos ? path.size() : colon + 1);
    }
    return {};
}

// The outcome of one rsvg-convert run. The status is what std::system returns, so only its being
// zero or not is used, and the image is set only when it is zero.
struct Rendered {
    int status = -1;
    std::string errors;  // what the renderer said
    std::optional<testing_support::RgbaImage> image;
};

// Runs the renderer through the shell, with its standard error in a file. Both outputs are named
// after the SVG, as in "chip.svg.png", so pictures rendered side by side in one directory do not
// overwrite each other.
Rendered render(const fs::path& svg) {
    const std::string png = svg.string() + ".png";
    const std::string errors = svg.string() + ".err";
    Rendered result;
    result.status = std::system(("rsvg-convert -o " + testing_support::shellQuoted(png) + " " +
                                 testing_support::shellQuoted(svg.string()) + " 2>" +
                                 testing_support::shellQuoted(errors))
                                    .c_str());
    result.errors = readFile(errors);
    // The PNG is read only after success, since a failed run may not have written one.
    if (result.status == 0) result.image = testing_support::decodePng(readFile(png));
    return result;
}

// The trees' group scales file units to pixels: "translate(X Y) scale(S)".
struct TreeScale {
    // The defaults are the identity, which treeScale also returns when it finds no group. A
    // caller's sums then still work after the failure has been recorded.
    double x = 0, y = 0, scale = 1;
};

// Takes the first group with a transform. A position v in that group lies at pixel x + v * scale,
// and likewise for y. sscanf fills only the fields it can match, so the others keep their
// defaults.
TreeScale treeScale(const std::vector<Element>& elements) {
    for (const auto& e : elements) {
        if (e.name != "g" || !e.attributes.count("transform")) continue;
        TreeScale t;
        std::sscanf(e.attributes.at("transform").c_str(), "translate(%lf %lf) scale(%lf)", &t.x,
                    &t.y, &t.scale);
        return t;
    }
    ADD_FAILURE() << "no scaled group";
    return {};
}

// Near-white counts as background: all three colour channels must be over 240, and alpha is
// ignored. Coordinates are cut to whole pixels, 12.9 to 12, and must not be negative, since
// converting a negative double to an unsigned type is undefined.
bool isBackground(const testing_support::RgbaImage& image, double x, double y) {
    const auto* p = image.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return p[0] > 240 && p[1] > 240 && p[2] > 240;
}

// Goes from drawing to pixels: the SVG is written to a file, rendered, and read back as XML, and
// the positions found there are looked up in the image.
TEST(Draw, RendersWithPinsOffTheBackground) {
    if (svgRenderer().empty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    Chip chip;
    RunOptions options;
    options.standardOutput = (chip.dir.path() / "chip.svg").string();
    ASSERT_EQ(runVelmora(chip.dir.path(), {"--draw", "chip"}, options).status, 0);
    const Rendered rendered = render(options.standardOutput);
    ASSERT_EQ(rendered.status, 0) << rendered.errors;
    // The renderer may exit with 0 and still complain about the SVG, so its messages must be empty
    // as well.
    EXPECT_EQ(rendered.errors, "");
    ASSERT_TRUE(rendered.image);
    const auto& image = *rendered.image;
    const auto elements = parseXml(readFile(options.standardOutput));
    // The lookups below take one SVG unit for one pixel, which holds only if the image is as wide
    // as the root element says.
    ASSERT_EQ(image.width, std::stoul(elements.front().attributes.at("width")));
    const TreeScale t = treeScale(elements);
    // The drawing's background, the first source (a square centred on its
    // position) and the first sink.
    EXPECT_TRUE(isBackground(image, 1, 1));
    bool sourceSeen = false, sinkSeen = false;
    for (const auto& e : elements) {
        // The background is a rect too. Asking for a transform leaves it out, and the flag keeps
        // the check to the first source.
        if (e.name == "rect" && e.attributes.count("transform") && !sourceSeen) {
            EXPECT_FALSE(isBackground(image, t.x + std::stod(e.attributes.at("x")) * t.scale,
                                      t.y + std::stod(e.attributes.at("y")) * t.scale));
            sourceSeen = true;
        }
        if (e.name == "circle" && e.attributes.count("fill") && !sinkSeen) {
            EXPECT_FALSE(isBackground(image, t.x + std::stod(e.attributes.at("cx")) * t.scale,
                                      t.y + std::stod(e.attributes.at("cy")) * t.scale));
            sinkSeen = true;
        }
    }
    // If no element matched, the loop would check nothing and the test would pass. The flags rule
    // that out.
    EXPECT_TRUE(sourceSeen && sinkSeen);
}

// --window draws the nets that cross it, at its scale, clipped to it; the
// title counts them among all and gives their wirelength, and the window.
TEST(Draw, AWindowDrawsWhatCrossesIt) {
    TempDir dir;
    // The first net lies inside the window, the second leaves it, and the third starts at 30,30,
    // beyond its far corner at 10,10.
    writeFile(dir.path() / "DATA" / "w" / "w.net",
              "NET inside\nSource a 2 2\nSink b 3 3\nENDNET\n"
              "NET across\nSource c 1 1\nSink d 20 20\nENDNET\n"
              "NET outside\nSource e 30 30\nSink f 40 40\nENDNET\n");
    ASSERT_EQ(runVelmora(dir.path(), {"w"}).status, 0);
    auto result = runVelmora(dir.path(), {"--draw", "--window", "0,0,10,10", "w"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The net from 2,2 to 3,3 has length 2 and the one from 1,1 to 20,20 has 19 + 19 = 38,
    // together 40. A net that crosses the window counts at its full length, not just the part
    // inside.
    EXPECT_NE(
        result.out.find("w: 2 of 3 nets, 4 pins, wirelength 40.0000 of the nets drawn; window "
                        "0.0000,0.0000 to 10.0000,10.0000"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("<title>inside:"), std::string::npos);
    EXPECT_NE(result.out.find("<title>across:"), std::string::npos);
    EXPECT_EQ(result.out.find("<title>outside:"), std::string::npos);
    // Framed by the window, not by the nets: its width is the picture's.
    EXPECT_NE(result.out.find("<clipPath id=\"window\"><rect x=\"0\" y=\"0\" width=\"100000\" "
                              "height=\"100000\"/>"),
              std::string::npos)
        << result.out;
    // In turn: too few numbers, a left edge right of the right one, a word that is no number, a
    // corner beyond the 32-bit range of a tree file, and too many numbers. Status 1 marks them as
    // usage errors.
    for (const char* window : {"0,0,10", "10,0,0,10", "0,0,10,x", "0,0,10,1e9", "0,0,10,10,1"}) {
        result = runVelmora(dir.path(), {"--draw", "--window", window, "w"});
        EXPECT_EQ(result.status, 1) << window;
    }
}

// The wires of a whole chip's picture, scaled down thousands of times, are
// drawn a pixel wide by the renderer: the picture without its edges is
// another picture, by some pixels of every edge.
// A picture drawn by a real browser (Debian's chromium, headless) as a PNG of
// `width` by `height` pixels; nothing without one.
std::optional<testing_support::RgbaImage> browserShot(const fs::path& svg, unsigned width,
                                                      unsigned height) {
    // The shell looks the browser up first, so a machine without one gives nullopt rather than a
    // failed run.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) return std::nullopt;
    // The name differs from render()'s ".png", so the two renderers' pictures of one SVG can both
    // stay.
    const fs::path png = svg.string() + ".browser.png";
    // Home and profile lie beside the SVG, so the run neither depends on the user's own browser
    // profile nor changes it.
    const fs::path home = svg.parent_path() / "browser-home";
    fs::create_directories(home);
    const std::string command =
        "HOME=" + testing_support::shellQuoted(home.string()) +
        " chromium --headless --no-sandbox --disable-gpu "
        "--hide-scrollbars --user-data-dir=" +
        testing_support::shellQuoted((home / "profile").string()) +
        " --window-size=" + std::to_string(width) + "," + std::to_string(height) +
        " --screenshot=" + testing_support::shellQuoted(png.string()) + " " +
        testing_support::shellQuoted("file://" + svg.string()) + " >" +
        testing_support::shellQuoted((home / "log").string()) + " 2>&1";
    // A browser that is installed but fails also gives nullopt, which the caller treats like
    // having none.
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return testing_support::decodePng(readFile(png));
}

// How many pixels two pictures of one size differ by, clearly.
std::size_t pixelsApart(const testing_support::RgbaImage& a, const testing_support::RgbaImage& b) {
    std::size_t differing = 0;
    // Pixels are four bytes, red first, so i steps by 4 and i + 2 is blue. Only red and blue are
    // compared. The bound keeps both reads inside the shorter picture.
    for (std::size_t i = 0; i + 2 < std::min(a.pixels.size(), b.pixels.size()); i += 4) {
        const int change = std::abs(int(a.pixels[i]) - int(b.pixels[i])) +
                           std::abs(int(a.pixels[i + 2]) - int(b.pixels[i + 2]));
        // The two changes add up to 510 at most. A shift from 255 to 230 in both makes 50 and is
        // not counted; black against white makes 510 and is.
        differing += change > 60;
    }
    return differing;
}

// The wires of a whole chip's picture, scaled down thousands of times, are
// drawn a pixel wide by rsvg-convert and by a browser: the picture without
// its edges is another picture, by some pixels of every edge.
TEST(Draw, WiresOfAWholeChipAreDrawnInTheRenderers) {
    if (svgRenderer().empty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    TempDir dir;
    std::string net;
    // Net i has its source at x = 10000 i, one sink straight above it at height 150000 and one
    // 5000 to the right at height 75000, so every net has long wires.
    for (int i = 0; i < 20; ++i) {
        const std::string at = std::to_string(i * 10000);
        net += "NET n" + std::to_string(i) + "\nSource s" + std::to_string(i) + " " + at +
               " 0\nSink k" + std::to_string(i) + " " + at + " 150000\nSink q" + std::to_string(i) +
               " " + std::to_string(i * 10000 + 5000) + " 75000\nENDNET\n";
    }
    writeFile(dir.path() / "DATA" / "wide" / "wide.net", net);
    ASSERT_EQ(runVelmora(dir.path(), {"--topology", "steiner", "wide"}).status, 0);
    RunOptions options;
    options.standardOutput = (dir.path() / "wide.svg").string();
    ASSERT_EQ(runVelmora(dir.path(), {"--draw", "wide"}, options).status, 0);
    std::string svg = readFile(options.standardOutput);
    // vector-effect is the SVG property that can keep a stroke's width from scaling. The picture
    // must get visible wires without it.
    EXPECT_EQ(svg.find("vector-effect"), std::string::npos);
    const Rendered with = render(options.standardOutput);
    ASSERT_TRUE(with.image) << with.errors;
    std::size_t edges = 0;
    // Each turn finds the next edge, erases from its tag up to and including the line feed, and
    // counts it. This relies on a path standing on a line of its own: anything else on that line
    // would go with it.
    for (std::size_t at; (at = svg.find("<path fill=\"none\"")) != std::string::npos; ++edges) {
        svg.erase(at, svg.find('\n', at) + 1 - at);
    }
    // Three pins need at least two edges to join them, so 20 nets give at least 40. Steiner points
    // can only add to that.
    ASSERT_GE(edges, 40u);
    const fs::path bare = dir.path() / "bare.svg";
    writeFile(bare, svg);
    const Rendered without = render(bare);
    // The rendering must succeed without the edges too, so that the difference measured below
    // comes from the wires alone. With 40 edges it must exceed 4000 pixels.
    ASSERT_TRUE(without.image);
    // Each edge is hundreds of pixels long.
    EXPECT_GT(pixelsApart(*with.image, *without.image), 100 * edges) << edges << " edges";
    // The browser draws at the size rsvg-convert chose, so the same threshold fits both renderers.
    const auto shot = browserShot(options.standardOutput, with.image->width, with.image->height);
    // The rsvg-convert checks have run by now, and a failure among them still counts. Only the
    // browser's half is skipped.
    if (!shot) GTEST_SKIP() << "no browser (apt-get install chromium)";
    const auto bareShot = browserShot(bare, with.image->width, with.image->height);
    // A browser that drew the first picture must draw the second, so here a missing image is a
    // failure, not a reason to skip.
    ASSERT_TRUE(bareShot);
    EXPECT_GT(pixelsApart(*shot, *bareShot), 100 * edges) << edges << " edges, in the browser";
}

// At every span from one unit to the whole 32-bit range and at aspect ratios
// up to a million to one, the picture renders without a word from the
// renderer, with its title, its trees and its scale bar.
TEST(Draw, RendersAtAnySpanAndAspectRatio) {
    if (svgRenderer().empty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    // Spans up to 4000000000 do not fit a signed 32-bit integer, hence long long for all the
    // arithmetic here.
    for (const long long span : {1LL, 1000LL, 10000000LL, 4000000000LL}) {
        // The second value makes a tall layout and -1 stands for the wide one. A span of 10000000
        // gives 10000000 by 10000000, 10 by 10000000, and 10000000 by 10.
        for (const long long narrow : {span, span / 1000000, -1LL}) {
            // Below a million, span / 1000000 is 0. The tall case still runs, as a vertical line
            // of width 0, but the wide one is left out.
            if (narrow < 0 && span < 1000000) continue;
            // A square, a tall and narrow layout, or a wide and flat one.
            const long long w = narrow < 0 ? span : std::max(narrow, 0LL);
            const long long h = narrow < 0 ? std::max(span / 1000000, 0LL) : span;
            TempDir dir;
            // Layouts start at the lowest 32-bit value. Even the largest span then ends at
            // 1852516352, inside the range a tree file may hold.
            const long long x0 = -2147483648LL, y0 = -2147483648LL;
            // The tree file is written directly, without a conversion: one source at the low
            // corner and one sink at the high corner, joined by one edge.
            writeFile(dir.path() / "DATA/c/c.tre",
                      kHeader + "TREE\tn\nPin\t1\tsource\t" + std::to_string(x0) + "\t" +
                          std::to_string(y0) + "\t0\nPin\t2\tsink\t" + std::to_string(x0 + w) +
                          "\t" + std::to_string(y0 + h) + "\t1\nENDTREE \t\n\n");
            RunOptions options;
            options.standardOutput = (dir.path() / "c.svg").string();
            const auto drawn = runVelmora(dir.path(), {"--draw", "c"}, options);
            ASSERT_EQ(drawn.status, 0) << drawn.err;
            const std::string where = std::to_string(w) + " by " + std::to_string(h);
            // Browsers hold shape positions in 32-bit fixed point (Chromium:
            // about 3.3e7); positions stay far below that.
            for (const auto& e : parseXml(readFile(options.standardOutput))) {
                // A span of 4000000000 cannot be written out in file units under this bound;
                // divided by 10000 it is 400000 and passes. Text elements are left out of the
                // check.
                for (const char* key : {"x", "y", "cx", "cy"}) {
                    if (e.attributes.count(key) && e.name != "text") {
                        EXPECT_LE(std::fabs(std::stod(e.attributes.at(key))), 2e6) << where;
                    }
                }
            }
            const Rendered rendered = render(options.standardOutput);
            ASSERT_EQ(rendered.status, 0) << where << ": " << rendered.errors;
            EXPECT_EQ(rendered.errors, "") << where;
            ASSERT_TRUE(rendered.image) << where;
            const auto& image = *rendered.image;
            // The parameters are pixels and hide the file coordinates x0 and y0 outside. The
            // ranges exclude their ends and are cut to the image, so a narrow picture is not read
            // past its edge.
            const auto inked = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                   std::uint32_t y1) {
                for (std::uint32_t y = y0; y < std::min(y1, image.height); ++y) {
                    for (std::uint32_t x = x0; x < std::min(x1, image.width); ++x) {
                        if (!isBackground(image, x, y)) return true;
                    }
                }
                return false;
            };
            // The picture is checked in three bands that do not overlap: the title above row 28,
            // the scale bar in the last 40 rows, and the tree between them. Ink in one therefore
            // cannot stand in for another.
            EXPECT_TRUE(inked(20, 5, 300, 28)) << where << ": no title";
            EXPECT_TRUE(inked(20, image.height - 40, 400, image.height)) << where << ": no scale";
            EXPECT_TRUE(inked(0, 28, image.width, image.height - 40)) << where << ": no tree";
            EXPECT_LE(image.width, 1100u);
            EXPECT_LE(image.height, 1200u);
        }
    }
}

TEST(Draw, NetSelectionAndUnknownNet) {
    Chip chip;
    // --net adds up when repeated, so two titles must come out, not only the last one named.
    auto result = runVelmora(chip.dir.path(), {"--draw", "--net", "n3", "--net", "n5", "chip"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto elements = parseXml(result.out);
    EXPECT_EQ(countOf(elements, "title"), 2u);
    EXPECT_NE(result.out.find("<title>n3: "), std::string::npos);
    EXPECT_NE(result.out.find("<title>n5: "), std::string::npos);
    // One unknown name fails the whole run, although n3 exists, and nothing is written to standard
    // output before the failure is known.
    result = runVelmora(chip.dir.path(), {"--draw", "--net", "n3", "--net", "nope", "chip"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "velmora: ./DATA/chip/chip.tre: no net named 'nope'\n");
    // Without --draw the option itself is out of place: a usage error with status 1, where a net
    // missing from the file gives 2.
    result = runVelmora(chip.dir.path(), {"--net", "n3", "chip"});
    EXPECT_EQ(result.status, 1);
}

// An imported DEF's trees are in microns, and the scale bar says so; a net
// chosen as the analyser spells it (escapes dropped) is the DEF's net.
TEST(Draw, AnImportedDesignsScaleBarIsInMicronsAndNetsGoByEitherSpelling) {
    TempDir dir;
    for (const char* file : {"small.def", "small.lef"})
        fs::copy_file(fs::path(VELMORA_EXAMPLES) / "design" / file, dir.path() / file);
    ASSERT_EQ(runVelmora(dir.path(), {"--from-def", "small.def", "--lef", "small.lef", "c"}).status,
              0);
    // The name is given without the backslashes that the drawn title still carries, so the lookup
    // has to match across the two spellings.
    auto result = runVelmora(dir.path(), {"--draw", "--net", "core_id_i[0]", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(" \u00b5m</text>"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("<title>core_id_i\\[0\\]: "), std::string::npos) << result.out;
    // The counterpart: a circuit from a net file has no known unit of length, so its scale bar
    // must say "units" and the micron sign must appear nowhere.
    Chip chip;
    result = runVelmora(chip.dir.path(), {"--draw", "chip"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(" units</text>"), std::string::npos);
    EXPECT_EQ(result.out.find("\u00b5m"), std::string::npos);
}

// One row of the table. The name becomes part of the test's name, so it has to be unique and made
// of letters and digits, and err begins with the line number at which reading must fail.
struct BadTree {
    const char* name;
    std::string body;  // after the header
    std::string err;   // after "velmora: ./DATA/c/c.tre:"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadTree's namespace.
// Listings then show the name instead of the bytes.
void PrintTo(const BadTree& c, std::ostream* os) {
    *os << c.name;
}

class MalformedTree : public testing::TestWithParam<BadTree> {};

TEST_P(MalformedTree, FailsAtItsLineAndWritesNothing) {
    TempDir dir;
    // The body is written as the whole file. Rows that want a good header put kHeader in front
    // themselves, which lets two rows break the header.
    writeFile(dir.path() / "DATA/c/c.tre", GetParam().body);
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a second message after the first error fails the
    // test too.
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
        BadTree{"OwnParent", kHeader + "TREE\tn\nPin\t1\tsource\t0\t0\t0\nPin\t2\tsink\t1\t1\t2\n",
                "6: a pin is its own parent"},
        BadTree{"CycleOfParents",
                kHeader + "TREE\tn\nPin\t1\tsource\t0\t0\t0\nPin\t2\tsink\t1\t1\t3\n"
                          "Pin\t3\tsink\t1\t1\t2\n",
                "6: a cycle of parents"},
        BadTree{"DuplicateNumber",
                kHeader + "TREE\tn\nPin\t1\tsource\t0\t0\t0\nPin\t1\tsink\t1\t1\t0\n",
                "6: pin number 1 is given twice in this tree"},
        BadTree{"EmptyLineInsideATree",
                kHeader + "TREE\tn\nPin\t1\tsource\t0\t0\t0\n\nPin\t2\tsink\t0\t0\t1\n",
                "6: empty line inside a tree"}),
    [](const auto& info) { return std::string(info.param.name); });

// More nets than a picture holds: one in K, over the whole file, so that a
// whole chip shows, not its first nets only.
TEST(Draw, OverTheLimitDrawsNetsEvenlyAndSaysSo) {
    TempDir dir;
    std::string tree = kHeader;
    // Pin numbers run on through the file, so net n0 has pin 1 and n40002 has pin 40003. Each net
    // is a lone source without edges, which keeps the pins far below their own limit.
    for (int net = 0; net < 40003; ++net) {
        tree += "TREE\tn" + std::to_string(net) + "\nPin\t" + std::to_string(net + 1) +
                "\tsource\t" + std::to_string(net) + "\t0\t0\nENDTREE \t\n\n";
    }
    writeFile(dir.path() / "DATA/c/c.tre", tree);
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    EXPECT_EQ(result.status, 0);
    // One net in two would be 20002, still over 20000, so the step is 3. Positions 0, 3 and so on
    // to 40002 = 3 * 13334 make 13335 nets.
    EXPECT_EQ(countOf(parseXml(result.out), "title"), 13335u);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: drew 13335 of 40003 nets, one in 3 in file order: a "
              "picture holds at most 20000 nets and 200000 pins; choose nets with --net "
              "NETNAME\n");
    EXPECT_NE(result.out.find("c: 13335 of 40003 nets, one in 3, 13335 pins"), std::string::npos);
    // The first net and the last one chosen, from the two ends of the file.
    EXPECT_NE(result.out.find("<title>n0: 1 pin"), std::string::npos);
    EXPECT_NE(result.out.find("<title>n40002: 1 pin"), std::string::npos);
    EXPECT_EQ(result.out.find("<title>n1: 1 pin"), std::string::npos);
}

// A net too large for any picture is left out, and the nets after it drawn;
// asked for by name, it is an error.
TEST(Draw, ANetTooLargeIsLeftOutAndTheRestDrawn) {
    TempDir dir;
    std::string tree = kHeader + "TREE\tbig\nPin\t1\tsource\t0\t0\t0\n";
    // 249999 sinks all hang from pin 1, which puts this net alone past the 200000 pins a picture
    // holds.
    for (int pin = 2; pin <= 250000; ++pin) {
        tree += "Pin\t" + std::to_string(pin) + "\tsink\t" + std::to_string(pin) + "\t0\t1\n";
    }
    tree +=
        "ENDTREE \t\n\nTREE\tsmall\nPin\t250001\tsource\t0\t0\t0\n"
        "Pin\t250002\tsink\t5\t5\t250001\nENDTREE \t\n\n";
    writeFile(dir.path() / "DATA/c/c.tre", tree);
    auto result = runVelmora(dir.path(), {"--draw", "c"});
    // Leaving a net out is reported on standard error but is still a success.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("<title>small: 2 pins"), std::string::npos);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: drew 1 of 2 nets; too large for any picture: big: a "
              "picture holds at most 20000 nets and 200000 pins; choose nets with --net NETNAME\n");
    result = runVelmora(dir.path(), {"--draw", "--net", "big", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: net 'big' has more than 200000 pins, more than a picture "
              "holds\n");
}

// Every line the conversion writes is read: a net name of 1 MiB.
TEST(Draw, TheLongestNetNameTheConversionWrites) {
    TempDir dir;
    // 1 << 20 is 1048576 characters. The conversion puts them on a single TREE line, which the
    // drawing must then read back.
    const std::string name(std::size_t{1} << 20, 'n');
    writeFile(dir.path() / "DATA/c/c.net", "NET " + name + "\nSource s 0 0\nSink k 1 1\nENDNET\n");
    ASSERT_EQ(runVelmora(dir.path(), {"c"}).status, 0);
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    EXPECT_EQ(result.status, 0) << result.err;
}

// A FIFO is refused at once, not waited on.
TEST(Draw, AFifoIsRefused) {
    TempDir dir;
    fs::create_directories(dir.path() / "DATA/c");
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would never return
    // and the test would hang.
    ASSERT_EQ(::mkfifo((dir.path() / "DATA/c/c.tre").c_str(), 0600), 0);
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "velmora: ./DATA/c/c.tre: not a regular file (--draw reads the tree file twice)\n");
}

TEST(Draw, CoordinatesAtThe32BitLimitsStayExact) {
    TempDir dir;
    // The pins sit at opposite corners of the 32-bit range, so each offset between them is
    // 4294967295, one less than 2 to the 32nd and too large for a signed 32-bit difference.
    writeFile(dir.path() / "DATA/c/c.tre",
              kHeader +
                  "TREE\tn\nPin\t1\tsource\t-2147483648\t2147483647\t0\n"
                  "Pin\t2\tsink\t2147483647\t-2147483648\t1\nENDTREE \t\n\n");
    const auto result = runVelmora(dir.path(), {"--draw", "c"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Positions are whole numbers with the decimal point moved, the same
    // number of places for all: without the point, the exact offsets.
    std::size_t places = std::string::npos;
    // "429496.7295" has four places, and without its point it reads 4294967295. Only digits may
    // remain, so a minus sign or an exponent fails as well.
    const auto exact = [&](const std::string& text) {
        const auto point = text.find('.');
        const std::size_t here = point == std::string::npos ? 0 : text.size() - point - 1;
        if (places == std::string::npos) places = here;
        EXPECT_EQ(here, places) << text;
        std::string digits = text;
        if (point != std::string::npos) digits.erase(point, 1);
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos)
            << "not a whole number: " << text;
        return std::stoll(digits);
    };
    long long sourceX = 0, sourceY = 0, sinkX = 0, sinkY = 0;
    for (const auto& e : parseXml(result.out)) {
        // As in the render test, the transform tells the source's square from the background.
        if (e.name == "rect" && e.attributes.count("transform")) {
            sourceX = exact(e.attributes.at("x"));
            sourceY = exact(e.attributes.at("y"));
        }
        if (e.name == "circle") {
            sinkX = exact(e.attributes.at("cx"));
            sinkY = exact(e.attributes.at("cy"));
        }
    }
    // Rounding anywhere on the way would show: held in a 32-bit float, for one, 4294967295 becomes
    // 4294967296.
    EXPECT_EQ(sinkX - sourceX, 4294967295LL);
    EXPECT_EQ(sinkY - sourceY, 4294967295LL);  // y points up: the sink is lower
    EXPECT_EQ(places, 4u);                     // a span of 4.3e9 in units of 10^4
    // Twice 4294967295 is 8589934590 file units, or 858993.4590 in net-file units. The sum needs
    // more than 32 bits.
    EXPECT_NE(result.out.find("wirelength 858993.4590"), std::string::npos);
}

}  // namespace
