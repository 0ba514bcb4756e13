#include "net_to_tree.h"

#include <cstring>
#include <limits>

#include "coordinate.h"
#include "record_scanner.h"
#include "velmora.h"

namespace {

// Kept out of line, so that the usual case below stays small enough to inline.
[[gnu::noinline]] std::optional<std::int32_t> scaleUnusualCoordinate(std::string_view word) {
    return scale_coordinate(word);
}

// The in-place reader handles the usual coordinates; the rest take the general rule.
inline std::optional<std::int32_t> scaleCoordinate(std::string_view word) {
    if (const auto value = plainCoordinateValue(word)) return scale_real(*value);
    return scaleUnusualCoordinate(word);
}

template <std::size_t N>
char* copyLiteral(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// The decimal text of a number, kept beside it: pin numbers grow by one, so
// their text is incremented in place instead of formatted afresh.
class DecimalText {
  public:
    explicit DecimalText(std::int32_t value) { set(value); }

    void set(std::int32_t value) {
        value_ = value;
        length_ = static_cast<std::size_t>(writeDecimal(text_, value) - text_);
    }

    /// Adds one; the caller keeps the value below INT32_MAX.
    void increment() {
        if (++value_ <= 0) return set(value_);  // only a tampered counter is ever negative
        std::size_t i = length_;
        while (i > 0 && text_[i - 1] == '9') text_[--i] = '0';
        if (i > 0) {
            ++text_[i - 1];
        } else {
            std::memmove(text_ + 1, text_, length_++);
            text_[0] = '1';
        }
    }

    /// Writes the text at `out`, with up to kRoom bytes of scratch after it.
    char* write(char* out) const {
        std::memcpy(out, text_, kRoom);
        return out + length_;
    }

    static constexpr std::size_t kRoom = 16;

  private:
    char text_[kRoom + kDecimalRoom] = {};
    std::size_t length_ = 0;
    std::int32_t value_ = 0;
};

class Converter {
  public:
    Converter(const std::string& netPath, OutputBuffer& tree)
        : netPath_(netPath), tree_(tree), pinText_(pinCount), sourceText_(sourcePin) {}

    std::optional<ConversionFailure> convertLines(std::string_view lines) {
        const char* const end = lines.data() + lines.size();
        RecordScanner scan(lines.data());
        while (scan.position() != end) {
            ++lineNumber_;
            if (auto failure = convertRecord(scan)) return failure;
            scan.skipLine();
        }
        return std::nullopt;
    }

  private:
    std::optional<ConversionFailure> convertRecord(RecordScanner& scan) {
        const auto keyword = scan.word();
        if (keyword == "Sink") return writePin(scan, false);
        if (keyword == "Source") return writePin(scan, true);
        if (keyword == "NET") {
            tree_.append("TREE\t");
            tree_.append(scan.word());
            tree_.append("\n");
        } else if (keyword == "ENDNET") {
            tree_.append("ENDTREE \t\n\n");
        }
        return std::nullopt;
    }

    std::optional<ConversionFailure> writePin(RecordScanner& scan, bool isSource) {
        scan.word();  // the pin's own name is not part of the tree
        const auto xWord = scan.word();
        const auto yWord = scan.word();
        const auto x = scaleCoordinate(xWord);
        if (!x) return outOfRange(xWord);
        const auto y = scaleCoordinate(yWord);
        if (!y) return outOfRange(yWord);
        if (pinCount == std::numeric_limits<std::int32_t>::max()) {
            return ConversionFailure{netPath_, lineNumber_,
                                     "pin count out of range: more pins than can be numbered"};
        }
        const std::int32_t number = pinCount++;
        char* out = tree_.reserve(OutputBuffer::kMaxReserve);
        out = copyLiteral(out, "Pin\t");
        out = pinText_.write(out);
        if (isSource) {
            sourcePin = number;
            sourceText_ = pinText_;
            out = copyLiteral(out, "\tsource\t");
        } else {
            out = copyLiteral(out, "\tsink\t");
        }
        pinText_.increment();
        out = writeDecimal(out, *x);
        *out++ = '\t';
        out = writeDecimal(out, *y);
        *out++ = '\t';
        out = isSource ? copyLiteral(out, "0") : sourceText_.write(out);
        *out++ = '\n';
        tree_.commit(out);
        return std::nullopt;
    }

    ConversionFailure outOfRange(std::string_view word) const {
        return {netPath_, lineNumber_, "coordinate out of range: '" + std::string(word) + "'"};
    }

    const std::string& netPath_;
    OutputBuffer& tree_;
    std::uint64_t lineNumber_ = 0;
    DecimalText pinText_;     // the text of pinCount
    DecimalText sourceText_;  // the text of sourcePin
};

}  // namespace

std::optional<ConversionFailure> convertNetToTree(LineReader& net, const std::string& netPath,
                                                  std::string_view circuitName,
                                                  OutputBuffer& tree) {
    tree.append("Circuit\t");
    tree.append(circuitName);
    tree.append("\n#\tpinID\ttype\tx\ty\tparentID\n\n");

    Converter converter(netPath, tree);
    std::string_view lines;
    while (tree.error() == 0 && net.nextLines(lines)) {
        if (auto failure = converter.convertLines(lines)) return failure;
    }
    if (net.error() != 0) return ConversionFailure{netPath, 0, std::strerror(net.error())};
    return std::nullopt;
}
