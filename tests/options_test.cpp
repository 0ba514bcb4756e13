// The option table is the one source of the command line: the parser accepts
// exactly what it says, and the manual documents exactly its options, each
// command with the options it takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "arguments.h"
#include "options.h"
#include "test_support.h"
#include "usage.h"

namespace {

// parent_path() drops the last component, so the man directory is looked for beside the examples.
// A trailing slash in the macro would make it drop just the slash.
const std::filesystem::path kManual =
    std::filesystem::path(VELMORA_EXAMPLES).parent_path() / "man" / "velmora.1";

// Finds the words that put the parser into a command by searching for the option that selects its
// bit, with "x" as value where one is taken. The result is empty for a command that no option
// selects.
std::vector<std::string> commandWords(const CommandSpec& command) {
    for (const OptionSpec& option : kOptions) {
        if (option.selects != command.bit) continue;
        if (option.value.empty()) return {std::string(option.name)};
        return {std::string(option.name), "x"};
    }
    return {};
}

// Gives an option with a value the parser should take. The names listed get values in their own
// form, and other options with a value get "x.y". A new option whose value is checked more
// strictly needs a line here, or the pairs the table allows would be refused.
std::vector<std::string> optionWords(std::string_view name) {
    if (name == "--jobs") return {"--jobs", "2"};
    if (name == "--topology") return {"--topology", "mst"};
    if (name == "--wire-layers") return {"--wire-layers", "M1,M2"};
    if (name == "--rc") return {"--rc", "1,1"};
    if (name == "--sink-load") return {"--sink-load", "1.5"};
    if (name == "--window") return {"--window", "0,0,1,1"};
    for (const OptionSpec& option : kOptions) {
        if (option.name == name && !option.value.empty()) return {std::string(name), "x.y"};
    }
    return {std::string(name)};
}

TEST(OptionTable, TheParserAcceptsWhatTheTableSays) {
    for (const CommandSpec& command : kCommands) {
        for (const OptionSpec& option : kOptions) {
            // Options that select a command are covered by commandWords, and those that belong to
            // no command have no pair to try.
            if (option.selects != 0 || option.commands == 0) continue;
            std::vector<std::string> words = commandWords(command);
            for (const auto& word : optionWords(option.name)) words.push_back(word);
            // What the option needs beside it, where it goes at all.
            const auto add = [&](std::string_view name) {
                for (const auto& word : optionWords(name)) words.push_back(word);
            };
            const bool layers = option.name == "--wire-layers" || option.name == "--layer-rc" ||
                                option.name == "--sink-load" || option.name == "--lef";
            // Calibration reads a DEF file whatever the option, a report just for the layer
            // options. For a report with --layer-rc the steps below add --from-def, --lef and
            // --wire-layers; for kFromDefBit they add --lef, --wire-layers and --spef.
            const bool reads =
                command.bit == kCalibrateBit || (command.bit == kReportBit && layers);
            if (reads) add("--from-def");
            // The option under test is already among the words, so it is left out here to keep it
            // from being given twice.
            if ((command.bit == kFromDefBit || reads) && option.name != "--lef") add("--lef");
            if (command.bit == kReportBit && layers && option.name != "--wire-layers")
                add("--wire-layers");
            if (option.name == "--layer-rc" && !reads) add("--wire-layers");
            if (!reads && (option.name == "--spef" || option.name == "--wire-layers" ||
                           option.name == "--layer-rc")) {
                if (option.name != "--spef") add("--spef");
                if (option.name == "--spef") add("--rc");
            }
            if (option.name == "--rc" && command.bit != kReportBit) add("--spef");
            // The operand goes last, after the options, and its form follows the command: a file
            // name for FILE, otherwise a bare name.
            words.push_back(std::string(command.operand == "FILE" ? "netlist.bench" : "c"));
            const ParsedArguments parsed = parseArguments(words);
            const bool accepted = (option.commands & command.bit) != 0;
            // Comparing the two booleans tests both directions: a pair in the table must parse,
            // and a pair outside it must be refused.
            EXPECT_EQ(parsed.outcome == ParsedArguments::Outcome::ok, accepted)
                << command.name << " with " << option.name << ": " << parsed.error;
        }
    }
}

// The options named in the manual's SYNOPSIS and OPTIONS, by synopsis entry.
struct Manual {
    std::vector<std::set<std::string>> synopsis;  // one set an entry (a .br apart)
    std::set<std::string> options;                // in the OPTIONS section
};

// Collects option names from the page's source text, so it relies on the section headings and on
// .br between synopsis entries. The checks are EXPECT because ASSERT cannot be used in a function
// that returns a value; a missing start heading then makes substr throw, which also fails the
// test.
Manual readManual() {
    const std::string text = testing_support::readFile(kManual);
    // The page writes each hyphen as \-, so --wire-layers stands there as \-\-wire\-layers. Names
    // are lower-case letters and hyphens; a digit would end the match early. The word boundary
    // keeps \-h from matching the start of a longer word.
    const std::regex option(R"((\\-\\-[a-z](?:[a-z]|\\-)*|\\-h\b))");
    const auto names = [&](const std::string& part) {
        std::set<std::string> found;
        for (auto it = std::sregex_iterator(part.begin(), part.end(), option);
             it != std::sregex_iterator(); ++it) {
            std::string name = it->str();
            std::string plain;
            for (std::size_t i = 0; i < name.size(); ++i) {
                // Dropping the backslashes gives the name as the option table spells it.
                if (name[i] != '\\') plain += name[i];
            }
            found.insert(plain);
        }
        return found;
    };
    Manual manual;
    const auto synopsisAt = text.find(".SH SYNOPSIS");
    const auto descriptionAt = text.find(".SH DESCRIPTION");
    const auto optionsAt = text.find(".SH OPTIONS");
    const auto exitAt = text.find(".SH EXIT STATUS");
    EXPECT_NE(synopsisAt, std::string::npos);
    EXPECT_NE(optionsAt, std::string::npos);
    std::string synopsis = text.substr(synopsisAt, descriptionAt - synopsisAt);
    for (std::size_t at = 0; at < synopsis.size();) {
        const auto next = synopsis.find(".br", at);
        manual.synopsis.push_back(
            names(synopsis.substr(at, next == std::string::npos ? std::string::npos : next - at)));
        if (next == std::string::npos) break;
        // Steps over the three characters of .br, so that the search does not find the same one
        // again.
        at = next + 3;
    }
    manual.options = names(text.substr(optionsAt, exitAt - optionsAt));
    return manual;
}

TEST(OptionTable, TheManualDocumentsEveryOptionAndNoOther) {
    const Manual manual = readManual();
    std::set<std::string> table;
    for (const OptionSpec& option : kOptions) table.insert(std::string(option.name));
    for (const std::string& name : table) {
        EXPECT_EQ(manual.options.count(name), 1u) << name << " is not in the manual's OPTIONS";
    }
    for (const std::string& name : manual.options) {
        EXPECT_EQ(table.count(name), 1u) << "the manual documents " << name << ", no option";
    }
    // Each synopsis entry is one command with options it takes, and every
    // command's options stand in its entries.
    std::map<unsigned, std::set<std::string>> shown;
    for (const auto& entry : manual.synopsis) {
        // An entry without a selecting option describes conversion, the command that is run when
        // nothing else is chosen.
        unsigned command = kConvertBit;
        bool helpEntry = false;
        for (const OptionSpec& option : kOptions) {
            if (entry.count(std::string(option.name)) == 0) continue;
            if (option.selects != 0) command = option.selects;
            if (option.commands == 0) helpEntry = true;
        }
        // Help options belong to no command, so their entry cannot be checked against command
        // bits. Text without option names gives an empty set and is passed over.
        if (helpEntry || entry.empty()) continue;
        for (const std::string& name : entry) {
            const OptionSpec* listed = nullptr;
            for (const OptionSpec& option : kOptions) {
                if (option.name == name) listed = &option;
            }
            // Has to stop the test here, as listed is dereferenced next.
            ASSERT_NE(listed, nullptr) << name;
            if (listed->selects != 0) continue;
            EXPECT_NE(listed->commands & command, 0u)
                << "the synopsis gives " << name << " to " << commandsInWords(command);
            // A command may be spread over several entries, so its options are gathered first and
            // checked for completeness after the loop.
            shown[command].insert(name);
        }
    }
    for (const CommandSpec& command : kCommands) {
        for (const OptionSpec& option : kOptions) {
            if (option.selects != 0 || (option.commands & command.bit) == 0) continue;
            // operator[] makes an empty set for a command without an entry, so each of its options
            // is then reported as absent.
            EXPECT_EQ(shown[command.bit].count(std::string(option.name)), 1u)
                << "the synopsis does not give " << option.name << " to " << command.name;
        }
    }
}

// Both manual pages render without a warning from groff.
TEST(Manual, RendersCleanly) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff";
    testing_support::TempDir dir;
    for (const char* page : {"velmora.1", "velmora.5"}) {
        // Warnings go to the error stream and need not change groff's exit status, so that stream
        // is kept in a file and must be empty. The size check catches a page that renders to
        // almost nothing.
        const std::string command =
            "groff -man -Tutf8 -ww " +
            testing_support::shellQuoted((kManual.parent_path() / page).string()) + " >" +
            testing_support::shellQuoted((dir.path() / "out").string()) + " 2>" +
            testing_support::shellQuoted((dir.path() / "err").string());
        EXPECT_EQ(std::system(command.c_str()), 0) << page;
        EXPECT_EQ(testing_support::readFile(dir.path() / "err"), "") << page;
        EXPECT_GT(testing_support::readFile(dir.path() / "out").size(), 1000u) << page;
    }
}

// --help's synopsis is the table's.
// --help describes every option it lists: each starts a line of the
// descriptions (alone or beside its pair).
TEST(OptionTable, HelpDescribesEveryOption) {
    const std::string help = helpText();
    // Cuts off the synopsis, where the names also appear; otherwise an option without a
    // description could be found there.
    const std::string descriptions = help.substr(help.find("\nOptions come before"));
    for (const OptionSpec& option : kOptions) {
        const std::string name(option.name);
        // The three forms are an option alone, the first of a pair and the second of a pair. The
        // space or comma after the name keeps a longer option with the same beginning from
        // counting.
        const bool starts = descriptions.find("\n  " + name + " ") != std::string::npos ||
                            descriptions.find("\n  " + name + ", ") != std::string::npos ||
                            descriptions.find(", " + name + " ") != std::string::npos;
        EXPECT_TRUE(starts) << name << " has no description in --help";
    }
}

TEST(OptionTable, HelpShowsTheSynopsisOfTheTable) {
    const std::string synopsis = usageSynopsis();
    for (const OptionSpec& option : kOptions) {
        if (option.commands == 0) continue;
        EXPECT_NE(synopsis.find(std::string(option.name)), std::string::npos) << option.name;
    }
    // rfind with position 0 can match just at the start, so this asks whether the synopsis begins
    // with the text.
    EXPECT_EQ(synopsis.rfind("Usage: velmora [--jobs N] [--topology KIND]", 0), 0u) << synopsis;
}

}  // namespace
