// Writes COPIES copies of a placed DEF side by side, as one design: each
// copy's components and nets get the suffix _K and its placements move right
// by K die widths. For the import benchmark: a real design's mix of cells and
// nets at a million components. Usage: tile_def IN.def COPIES > OUT.def
// It expects the layout of the ISPD contest files: no top-level pins, a
// statement's words on its lines, "- NAME" opening each component and net.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

Words split(const std::string& line) {
    std::istringstream in(line);
    Words words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The lines of section `name`, without its header and END line.
std::vector<Words> section(const std::vector<Words>& lines, const std::string& name) {
    std::vector<Words> kept;
    bool inside = false;
    for (const Words& words : lines) {
        if (words.size() > 1 && words[0] == "END" && words[1] == name) inside = false;
        if (inside) kept.push_back(words);
        if (!words.empty() && words[0] == name) inside = true;
    }
    return kept;
}

void writeCopy(const std::vector<Words>& lines, bool nets, int copy, long long shift) {
    std::string suffix = std::to_string(copy);
    suffix.insert(suffix.begin(), '_');
    std::string out;
    for (Words words : lines) {
        if (words.size() > 1 && words[0] == "-") words[1] += suffix;
        for (std::size_t i = 0; i + 2 < words.size(); ++i) {
            if (nets && words[i] == "(" && words[i + 1] != "PIN") words[i + 1] += suffix;
            if (words[i] == "PLACED" || words[i] == "FIXED") {
                words[i + 2] = std::to_string(std::atoll(words[i + 2].c_str()) + shift);
            }
        }
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i != 0) out += ' ';
            out += words[i];
        }
        out += '\n';
    }
    std::cout << out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tile_def IN.def COPIES > OUT.def\n";
        return 1;
    }
    std::ifstream in(argv[1]);
    std::vector<Words> lines;
    long long width = 0;
    long long components = 0;
    long long netCount = 0;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(split(line));
        const Words& words = lines.back();
        if (words.size() >= 8 && words[0] == "DIEAREA") width = std::atoll(words[6].c_str());
        if (words.size() >= 2 && words[0] == "COMPONENTS") components = std::atoll(words[1].c_str());
        if (words.size() >= 2 && words[0] == "NETS") netCount = std::atoll(words[1].c_str());
    }
    const int copies = std::atoi(argv[2]);
    std::cout << "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN tiled ;\n"
              << "UNITS DISTANCE MICRONS 2000 ;\n"
              << "DIEAREA ( 0 0 ) ( " << width * copies << " 400000 ) ;\n";
    const auto cells = section(lines, "COMPONENTS");
    std::cout << "COMPONENTS " << components * copies << " ;\n";
    for (int copy = 0; copy < copies; ++copy) writeCopy(cells, false, copy, copy * width);
    std::cout << "END COMPONENTS\n";
    const auto nets = section(lines, "NETS");
    std::cout << "NETS " << netCount * copies << " ;\n";
    for (int copy = 0; copy < copies; ++copy) writeCopy(nets, true, copy, 0);
    std::cout << "END NETS\nEND DESIGN\n";
    return 0;
}
