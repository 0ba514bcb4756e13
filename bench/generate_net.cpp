// Writes a synthetic net file shaped like a large routing benchmark to standard
// output: `generate_net NETS SEED`. The same arguments always give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <string>
#include "bench/split_mix.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_net NETS SEED\n");
        return 1;
    }
    const unsigned long nets = std::strtoul(argv[1], nullptr, 10);
    SplitMix64 random{std::strtoull(argv[2], nullptr, 10)};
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
