/*
 * Turns a layer file into the overrides of a LayerFile, checking each line against the LEF's
 * layers. readLayerFile loads the whole text through readText, cuts it into lines and words, and
 * hands each line to takeLine, which has valuesOf check the word count and the numbers before it
 * stores anything. Both return a message or nothing; readLayerFile adds the path and line number
 * to the first message and stops there, so facts from earlier lines stay in `file` after a
 * failure.
 */
#include "parasitics/layer_file.h"

#include "support/number_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "support/input_stream.h"

namespace {

// Bounds the memory a layer file takes, as readText gathers the text whole before a line is
// parsed.
constexpr std::size_t kMostBytes = std::size_t{16} << 20;

// Appends to `text`; returns the reason on failure and nothing on success. Each return after a
// successful open closes the descriptor first.
std::optional<std::string> readText(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    InputStream input(fd, InputStream::namedGzip(path));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = input.read(block, sizeof block);
        if (got < 0) {
            ::close(fd);
            return input.failure();
        }
        if (got == 0) break;
        text.append(block, static_cast<std::size_t>(got));
        // Checked after each block, so the text passes the limit by at most one block of 64 KiB
        // before reading stops.
        if (text.size() > kMostBytes) {
            ::close(fd);
            return std::string("a layer file of over 16 MiB");
        }
    }
    ::close(fd);
    return std::nullopt;
}

bool valueOf(const std::string& word, double& value) {
    const auto number = numberOf(word);
    // A word that is no number becomes -1; a NaN fails the comparison below as well.
    value = number.value_or(-1);
    return number && value >= 0;
}

// The largest value each keyword takes: far beyond any technology's, and
// small enough that a net's figures stay within what a SPEF carries.
double largestOf(const std::string& keyword) {
    if (keyword == "routing") return 1e6;  // ohm or fF per micron
    if (keyword == "cut") return 1e9;      // ohm a cut
    if (keyword == "permittivity") return 1e4;
    if (keyword == "via-scale" || keyword == "pin-capacitance") return 1e6;
    return 1e3;  // coupling, ground-scale
}

}  // namespace

namespace {

// A line's values: its keyword's count of words, each value a finite number
// of at least 0 and within its keyword's largest; what is wrong, or nothing.
std::optional<std::string> valuesOf(const std::vector<std::string>& words, double (&values)[2]) {
    // Needs at least one word, which readLayerFile ensures by skipping empty lines.
    const std::string& keyword = words[0];
    // The count includes the keyword itself: "routing M1 0.5 0.2" is 4 words. 0 marks an unknown
    // keyword.
    const std::size_t wanted = keyword == "routing" ? 4
                               : keyword == "cut"   ? 3
                               : keyword == "coupling" || keyword == "permittivity" ||
                                       keyword == "via-scale" || keyword == "ground-scale" ||
                                       keyword == "pin-capacitance"
                                   ? 2
                                   : 0;
    if (wanted == 0) {
        return "unknown keyword '" + keyword +
               "' (a layer file has routing, cut, coupling, ground-scale, pin-capacitance, "
               "permittivity and via-scale lines)";
    }
    // An exact match here keeps words[k] below, and words[1] in takeLine, within range.
    if (words.size() != wanted) {
        return keyword == "routing" ? "must read 'routing LAYER R_OHM_PER_UM C_FF_PER_UM'"
               : keyword == "cut"   ? "must read 'cut LAYER R_OHM_PER_CUT'"
                                    : "must read '" + keyword + " VALUE'";
    }
    // Numbers start after the keyword, or after the layer name where there is one, and fill
    // `values` from 0: "coupling 1.2" puts words[1] in values[0], while "routing M1 0.5 0.2" puts
    // words[2] and words[3] in values[0] and values[1].
    for (std::size_t k = wanted == 2 ? 1 : 2; k < wanted; ++k) {
        double& value = values[k - (wanted == 2 ? 1 : 2)];
        if (!valueOf(words[k], value)) {
            return "'" + words[k] + "' is not a finite number of at least 0";
        }
        // The largest value itself is accepted: "coupling 1000" passes, "coupling 1001" does not.
        if (value > largestOf(keyword)) {
            return "'" + words[k] + "' is beyond the largest " + keyword + " value, " +
                   figureText(largestOf(keyword));
        }
    }
    return std::nullopt;
}

// Where a keyword of one value goes; null for the layers' keywords.
std::optional<double> LayerFile::*constantOf(const std::string& keyword) {
    if (keyword == "coupling") return &LayerFile::coupling;
    if (keyword == "ground-scale") return &LayerFile::groundScale;
    if (keyword == "pin-capacitance") return &LayerFile::pinCapacitance;
    if (keyword == "permittivity") return &LayerFile::permittivity;
    if (keyword == "via-scale") return &LayerFile::viaScale;
    return nullptr;
}

// One line's fact into `file`; what is wrong, or nothing.
std::optional<std::string> takeLine(const std::vector<std::string>& words,
                                    const CellLibrary& library, LayerFile& file) {
    double values[2] = {0, 0};
    if (auto fault = valuesOf(words, values)) return fault;
    const std::string& keyword = words[0];
    // valuesOf lets 0 through for every keyword, so a permittivity of 0 is turned away here.
    if (keyword == "permittivity" && !(values[0] > 0)) {
        return std::string("a permittivity is above 0");
    }
    // The member pointer is null for routing and cut, which therefore go on to the layer lookup.
    if (std::optional<double> LayerFile::*constant = constantOf(keyword)) {
        // A repeated keyword replaces the earlier value: "coupling 1" followed by "coupling 2"
        // leaves 2.
        file.*constant = values[0];
        return std::nullopt;
    }
    const std::string& layer = words[1];
    const auto found = library.layers.find(layer);
    if (found == library.layers.end()) return "no LAYER " + layer + " in the LEF files";
    const bool routing = keyword == "routing";
    const auto type = found->second.type;
    // The LEF's type must agree with the keyword, so a cut layer never gets an entry in `routing`,
    // nor a routing layer one in `cut`.
    if (routing && type != LayerValues::Type::routing) {
        return "LAYER " + layer + " is not a ROUTING layer";
    }
    if (!routing && type != LayerValues::Type::cut) return "LAYER " + layer + " is not a CUT layer";
    if (routing) {
        file.routing[layer] = {values[0], values[1]};
    } else {
        file.cut[layer] = values[0];
    }
    return std::nullopt;
}

}  // namespace

std::optional<Failure> readLayerFile(const std::string& path, const CellLibrary& library,
                                     LayerFile& file) {
    std::string text;
    if (auto error = readText(path, text)) return Failure{path, 0, *error};
    std::istringstream lines(text);
    std::uint64_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before empty and comment lines are skipped, so that messages give the line's
        // place in the file.
        ++number;
        const auto hash = line.find('#');
        // Cutting at the first '#' lets a comment follow values without adding to the word count.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty()) continue;
        if (auto fault = takeLine(words, library, file)) return Failure{path, number, *fault};
    }
    return std::nullopt;
}

std::string routingLineFor(const std::string& layer) {
    return "'routing " + layer + " R_OHM_PER_UM C_FF_PER_UM'";
}

std::string cutLineFor(const std::string& layer) {
    return "'cut " + layer + " R_OHM_PER_CUT'";
}
