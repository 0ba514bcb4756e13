#include "bench/two_input_rewrite.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>

#include "bench/trans_multi_to_two.h"

namespace {

// "A" to "Z", then "AA", "AB" and so on.
std::string letters(std::size_t index) {
    std::string text;
    for (++index; index > 0; index = (index - 1) / 26) {
        text.push_back(static_cast<char>('A' + (index - 1) % 26));
    }
    return {text.rbegin(), text.rend()};
}

// The gates that a balanced tree uses inside and at its root.
GateType innerTypeOf(GateType type) {
    switch (type) {
        case GateType::nandGate:
            return GateType::andGate;
        case GateType::norGate:
            return GateType::orGate;
        case GateType::xnorGate:
            return GateType::xorGate;
        default:
            return type;
    }
}

class Rewriter {
  public:
    explicit Rewriter(const Circuit& circuit) : circuit_(circuit) {}

    TwoInputRewrite run(const std::vector<Statement>& statements) {
        for (std::size_t i = 0; i < statements.size(); ++i) rewriteStatement(i, statements[i]);
        return std::move(result_);
    }

  private:
    void rewriteStatement(std::size_t index, const Statement& s) {
        if (s.kind != Statement::Kind::gate || s.inputs.size() <= 2) {
            addLine(s.text);
            return;
        }
        // A comment on the gate's line keeps a line of its own, first.
        if (s.commentStart != std::string::npos) addLine(s.text.substr(s.commentStart));
        const std::uint64_t firstLine = lines_ + 1;
        const std::size_t firstByte = result_.text.size();
        const bool ruleFits = (s.typeText == "NAND" || s.typeText == "NOR") && s.inputs.size() <= 4;
        const std::size_t freshCount = ruleFits ? s.inputs.size() - 1 : s.inputs.size() - 2;
        const auto names = freshNames(s, freshCount);
        if (ruleFits && names.front() == s.name + "TEMPA") {
            // The routine gets the list rebuilt from the parsed names, so
            // that its own splitting at commas and spaces sees every input.
            std::string list;
            for (const auto& input : s.inputs) list += (list.empty() ? "" : ", ") + input;
            std::ostringstream statements;
            transMultiToTwo(static_cast<std::int32_t>(s.inputs.size()), s.name, s.typeText,
                            list + ")", statements);
            addLines(statements.str());
        } else if (ruleFits) {
            writeRuleShape(s, names);
        } else {
            std::size_t next = 0;
            buildTree(s, names, next, 0, s.inputs.size());
        }
        result_.replacements.push_back(
            {index, firstLine, lines_ - firstLine + 1, firstByte, result_.text.size() - firstByte});
    }

    // The rule's names, or, if one is taken, the first "_N" variant that is
    // wholly free.
    std::vector<std::string> freshNames(const Statement& s, std::size_t count) {
        std::vector<std::string> names;
        std::string taken;  // the first of the rule's names that is not free
        for (std::size_t variant = 0;; ++variant) {
            names.clear();
            const std::string suffix = variant == 0 ? std::string() : '_' + std::to_string(variant);
            for (std::size_t i = 0; i < count; ++i) {
                names.push_back(s.name + "TEMP" + letters(i) + suffix);
            }
            const auto clash = std::find_if(names.begin(), names.end(), [&](const auto& name) {
                return circuit_.numbers.count(name) != 0 || given_.count(name) != 0;
            });
            if (clash == names.end()) break;
            if (variant == 0) taken = *clash;
        }
        if (!taken.empty()) {
            std::string list;
            for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
            result_.warnings.push_back({s.line, "'" + taken +
                                                    "' is already a signal: this gate's "
                                                    "new signals are named " +
                                                    list});
        }
        given_.insert(names.begin(), names.end());
        return names;
    }

    // The rule's statements for three or four inputs, with names of its own
    // where the rule's are taken.
    void writeRuleShape(const Statement& s, const std::vector<std::string>& names) {
        const auto& in = s.inputs;
        if (in.size() == 3) {
            addLine(names[0] + " = " + s.typeText + "(" + in[0] + ", " + in[1] + ")");
            addLine(names[1] + " = NOT(" + names[0] + ")");
            addLine(s.name + " = " + s.typeText + "(" + names[1] + ", " + in[2] + ")");
            return;
        }
        const std::string complement = s.typeText == "NOR" ? "NAND" : "NOR";
        addLine(names[0] + " = " + s.typeText + "(" + in[0] + ", " + in[1] + ")");
        addLine(names[1] + " = " + s.typeText + "(" + in[2] + ", " + in[3] + ")");
        addLine(names[2] + " = " + complement + "(" + names[0] + ", " + names[1] + ")");
        addLine(s.name + " = NOT(" + names[2] + ")");
    }

    // Writes the gates over inputs [begin, end) and returns the signal that
    // carries their result: the gate's own output at the root.
    std::string buildTree(const Statement& s, const std::vector<std::string>& names,
                          std::size_t& next, std::size_t begin, std::size_t end) {
        if (end - begin == 1) return s.inputs[begin];
        const std::size_t middle = begin + (end - begin + 1) / 2;
        const auto left = buildTree(s, names, next, begin, middle);
        const auto right = buildTree(s, names, next, middle, end);
        const bool root = begin == 0 && end == s.inputs.size();
        const std::string output = root ? s.name : names[next++];
        const auto type = root ? s.type : innerTypeOf(s.type);
        addLine(output + " = " + std::string(nameOf(type)) + "(" + left + ", " + right + ")");
        return output;
    }

    void addLine(const std::string& line) {
        result_.text += line;
        result_.text += '\n';
        ++lines_;
    }

    void addLines(const std::string& text) {
        result_.text += text;
        lines_ += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    }

    const Circuit& circuit_;
    std::unordered_set<std::string> given_;
    TwoInputRewrite result_;
    std::uint64_t lines_ = 0;
};

}  // namespace

TwoInputRewrite rewriteToTwoInputs(const std::vector<Statement>& statements,
                                   const Circuit& circuit) {
    return Rewriter(circuit).run(statements);
}
