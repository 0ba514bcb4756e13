/*
 * Makes the usage lines and the command phrases of messages from the kOptions and kCommands
 * tables. For each command, usageSynopsis joins its options and operand into one string, which
 * wrapped then breaks into lines. Brackets are the only link between the two: whatever
 * usageSynopsis puts inside them stays on one line.
 */
#include "options.h"

#include <vector>

namespace {

// Breaks `words` into lines of at most 79 columns, continued lines indented
// under the first word after "velmora".
std::string wrapped(const std::string& first, const std::string& rest) {
    constexpr std::size_t kWidth = 79;
    std::string out;
    std::string line = first;
    std::size_t at = 0;
    while (at < rest.size()) {
        // The next item: a bracketed option, kept whole, or a word.
        std::size_t end = rest.find(' ', at);
        if (rest[at] == '[') {
            int depth = 0;
            for (end = at; end < rest.size(); ++end) {
                depth += rest[end] == '[' ? 1 : rest[end] == ']' ? -1 : 0;
                // Depth 0 alone does not end the item: in "[--lef LEF]..." the dots follow the
                // bracket, so the scan runs on to a space or the end. The space before LEF is at
                // depth 1 and does not split.
                if (depth == 0 && (end + 1 == rest.size() || rest[end + 1] == ' ')) {
                    ++end;
                    break;
                }
            }
        }
        if (end == std::string::npos) end = rest.size();
        const std::string item = rest.substr(at, end - at);
        // The 1 is the joining space. An item too long for any line still gets one to itself. The
        // 15 spaces match "Usage: velmora" (14 characters) and a space.
        if (line.size() + 1 + item.size() > kWidth) {
            out.append(line).append("\n");
            line.assign(15, ' ');
        } else {
            line += ' ';
        }
        line += item;
        at = end + 1;
    }
    return out + line + "\n";
}

}  // namespace

std::string usageSynopsis() {
    std::string out;
    bool firstLine = true;
    for (const CommandSpec& command : kCommands) {
        std::string words;
        for (const OptionSpec& option : kOptions) {
            if (option.selects != command.bit) continue;
            words += option.name;
            if (!option.value.empty()) words.append(" ").append(option.value);
        }
        for (const OptionSpec& option : kOptions) {
            if (option.selects == command.bit || (option.commands & command.bit) == 0) continue;
            std::string item(option.name);
            if (!option.value.empty()) item.append(" ").append(option.value);
            // The conversion has no option that selects it, so its words can still be empty here.
            if (!words.empty()) words += ' ';
            if ((option.required & command.bit) != 0) {
                // A required repeatable option appears twice, as "--lef LEF [--lef LEF]...": once
                // at least, then more at will.
                words += item;
                if (option.repeatable) words.append(" [").append(item).append("]...");
            } else {
                words.append("[").append(item).append(option.repeatable ? "]..." : "]");
            }
        }
        if (!words.empty()) words += ' ';
        words += command.operand;
        out += wrapped(firstLine ? "Usage: velmora" : "       velmora", words);
        firstLine = false;
    }
    return out + "       velmora --help | --version\n";
}

std::string commandsInWords(unsigned commands) {
    std::vector<std::string> names;
    // Only both import bits together merge into "the imports", put at --from-def's place in the
    // order; one alone keeps its own name.
    const bool imports =
        (commands & (kFromDefBit | kFromBookshelfBit)) == (kFromDefBit | kFromBookshelfBit);
    for (const CommandSpec& command : kCommands) {
        if ((command.bit & commands) == 0) continue;
        if (imports && command.bit == kFromDefBit) {
            names.emplace_back("the imports");
            continue;
        }
        if (imports && command.bit == kFromBookshelfBit) continue;
        names.emplace_back(command.name);
    }
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}
