// Writes a synthetic net file shaped like a large routing benchmark to standard
// output: `generate_net NETS SEED [MIX]`. The same arguments always give the
// same bytes. MIX "random" (the default): nets of mostly two to five pins over
// the whole die. "placed": the pin counts of a placed circuit (half two-pin,
// a few of ten to fifty), each net's pins near each other, as placement
// leaves them. "one": a single net of NETS pins over the whole die.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <string>
#include "netlist/split_mix.h"

namespace {

// Mostly one to four sinks, now and then a long net of up to three hundred:
// about three on average.
unsigned sinkCount(SplitMix64& random) {
    if (random.below(1000) < 4) return 5 + random.below(296);
    return 1 + random.below(4);
}

// 0..20 with four to six decimals; about one in a hundred negative.
void appendCoordinate(std::string& line, SplitMix64& random) {
    if (random.below(100) == 0) line += '-';
    const unsigned decimals = 4 + random.below(3);
    unsigned scale = 1;
    for (unsigned i = 0; i < decimals; ++i) scale *= 10;
    const unsigned whole = random.below(20);
    const unsigned fraction = random.below(scale);
    char text[32];
    std::snprintf(text, sizeof text, "%u.%0*u", whole, static_cast<int>(decimals), fraction);
    line += text;
}

// Now and then extra spaces, as hand-edited files have.
const char* gap(SplitMix64& random) {
    return random.below(50) == 0 ? "  " : " ";
}

void writePin(std::string& out, const char* keyword, const std::string& name, SplitMix64& random) {
    if (random.below(50) == 0) out += "   ";
    out += keyword;
    out += gap(random);
    out += name;
    out += gap(random);
    appendCoordinate(out, random);
    out += gap(random);
    appendCoordinate(out, random);
    if (random.below(100) == 0) out += "  ";
    out += '\n';
}

// Pins of a placed circuit's net: 50% 2, 18% 3, 9% 4, 7% 5, 9% 6 to 9,
// 7% 10 to 50.
unsigned placedPins(SplitMix64& random) {
    const unsigned roll = static_cast<unsigned>(random.below(100));
    if (roll < 50) return 2;
    if (roll < 68) return 3;
    if (roll < 77) return 4;
    if (roll < 84) return 5;
    if (roll < 93) return 6 + static_cast<unsigned>(random.below(4));
    return 10 + static_cast<unsigned>(random.below(41));
}

// A coordinate within `spread` of `centre` on a die 0..20, in tenths of a micron.
void appendNear(std::string& line, SplitMix64& random, double centre, double spread) {
    double value = centre + (static_cast<double>(random.below(20001)) / 10000.0 - 1.0) * spread;
    value = value < 0 ? 0 : value > 20 ? 20 : value;
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    line += text;
}

int writePlaced(unsigned long nets, SplitMix64& random) {
    std::string out;
    for (unsigned long net = 0; net < nets; ++net) {
        const unsigned pins = placedPins(random);
        const double cx = static_cast<double>(random.below(200001)) / 10000.0;
        const double cy = static_cast<double>(random.below(200001)) / 10000.0;
        // Bigger nets spread wider, about as the square root of their pins.
        const double spread = 0.05 * std::sqrt(static_cast<double>(pins)) *
                              (1.0 + static_cast<double>(random.below(4)));
        out += "NET p" + std::to_string(net) + "\n";
        for (unsigned pin = 0; pin < pins; ++pin) {
            out += pin == 0 ? "Source s " : "Sink k ";
            appendNear(out, random, cx, spread);
            out += ' ';
            appendNear(out, random, cy, spread);
            out += '\n';
        }
        out += "ENDNET\n";
        if (out.size() >= (1 << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 2;
            out.clear();
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 2;
    return std::fclose(stdout) == 0 ? 0 : 2;
}

int writeOneNet(unsigned long pins, SplitMix64& random) {
    std::string out = "NET clock\n";
    for (unsigned long pin = 0; pin < pins; ++pin) {
        writePin(out, pin == 0 ? "Source" : "Sink", "p", random);
        if (out.size() >= (1 << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 2;
            out.clear();
        }
    }
    out += "ENDNET\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 2;
    return std::fclose(stdout) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mix = argc == 4 ? argv[3] : "random";
    if ((argc != 3 && argc != 4) || (mix != "random" && mix != "placed" && mix != "one")) {
        std::fprintf(stderr, "usage: generate_net NETS SEED [random|placed|one]\n");
        return 1;
    }
    const unsigned long nets = std::strtoul(argv[1], nullptr, 10);
    SplitMix64 random{std::strtoull(argv[2], nullptr, 10)};
    if (mix == "placed") return writePlaced(nets, random);
    if (mix == "one") return writeOneNet(nets, random);
    std::string out;
    out.reserve(1 << 21);
    for (unsigned long net = 0; net < nets; ++net) {
        const std::string id = std::to_string(net);
        out += "NET n" + id + "\n";
        writePin(out, "Source", "s" + id, random);
        for (unsigned sink = sinkCount(random); sink > 0; --sink) {
            writePin(out, "Sink", "k" + id + "_" + std::to_string(sink), random);
        }
        out += "ENDNET\n";
        if (random.below(100) == 0) out += "\n";
        if (out.size() >= (1 << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 2;
            out.clear();
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 2;
    return std::fclose(stdout) == 0 ? 0 : 2;
}
