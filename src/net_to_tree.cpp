#include "net_to_tree.h"

#include <cstring>
#include <limits>

#include "coordinate.h"
#include "get_word.h"
#include "velmora.h"

namespace {

constexpr char kSpace = ' ';

char* copyText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

std::optional<ConversionFailure> scaleOrFail(std::string_view word, std::int32_t& scaled,
                                             const LineReader& net, const std::string& netPath) {
    const auto value = scale_coordinate(word);
    if (!value) {
        return ConversionFailure{netPath, net.lineNumber(),
                                 "coordinate out of range: '" + std::string(word) + "'"};
    }
    scaled = *value;
    return std::nullopt;
}

// A Source or Sink record: `rest` holds the words after the keyword.
std::optional<ConversionFailure> writePin(bool isSource, std::string_view rest,
                                          const LineReader& net, const std::string& netPath,
                                          OutputBuffer& tree) {
    next_word(rest, kSpace);  // the pin's own name is not part of the tree
    const auto xWord = next_word(rest, kSpace);
    const auto yWord = next_word(rest, kSpace);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (auto failure = scaleOrFail(xWord, x, net, netPath)) return failure;
    if (auto failure = scaleOrFail(yWord, y, net, netPath)) return failure;
    if (pinCount == std::numeric_limits<std::int32_t>::max()) {
        return ConversionFailure{netPath, net.lineNumber(),
                                 "pin count out of range: more pins than can be numbered"};
    }
    const std::int32_t number = pinCount++;
    const std::int32_t parent = isSource ? 0 : sourcePin;
    if (isSource) sourcePin = number;

    char* out = tree.reserve(OutputBuffer::kMaxReserve);
    out = copyText(out, "Pin\t");
    out = writeDecimal(out, number);
    out = copyText(out, isSource ? "\tsource\t" : "\tsink\t");
    out = writeDecimal(out, x);
    *out++ = '\t';
    out = writeDecimal(out, y);
    *out++ = '\t';
    out = writeDecimal(out, parent);
    *out++ = '\n';
    tree.commit(out);
    return std::nullopt;
}

}  // namespace

std::optional<ConversionFailure> convertNetToTree(LineReader& net, const std::string& netPath,
                                                  std::string_view circuitName,
                                                  OutputBuffer& tree) {
    tree.append("Circuit\t");
    tree.append(circuitName);
    tree.append("\n#\tpinID\ttype\tx\ty\tparentID\n\n");

    std::string_view line;
    while (tree.error() == 0 && net.next(line)) {
        std::string_view rest = line;
        const auto keyword = next_word(rest, kSpace);
        if (keyword == "NET") {
            tree.append("TREE\t");
            tree.append(next_word(rest, kSpace));
            tree.append("\n");
        } else if (keyword == "ENDNET") {
            tree.append("ENDTREE \t\n\n");
        } else if (keyword == "Source" || keyword == "Sink") {
            if (auto failure = writePin(keyword == "Source", rest, net, netPath, tree)) {
                return failure;
            }
        }
    }
    if (net.error() != 0) return ConversionFailure{netPath, 0, std::strerror(net.error())};
    return std::nullopt;
}
