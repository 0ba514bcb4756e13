/*
 * Turns the words of the command line into a ParsedArguments: the command, its option values and
 * its operand, or a usage error with its text. The option table kOptions says which names exist,
 * which take a value and which commands they go with. The parser walks the words once from the
 * left, storing each option as it is met, then takes the operand. Rules between options are tested
 * after the walk, so they do not depend on the order of the options. The first failure ends the
 * parse, and its message is the one returned.
 */
#include "arguments.h"

#include "support/number_text.h"

#include "options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// The error text for --jobs spells this limit out as 1024, so the two have to change together.
constexpr unsigned kMaxJobs = 1024;

// Matches the whole name exactly, so a caller cuts off any "=value" first. The result points into
// kOptions, and is null when no option has that name.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& option : kOptions) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// The edit distance between two short words, for "did you mean".
std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the usual table is enough: before round i, row[j] holds the distance between the
    // first i - 1 letters of a and the first j letters of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The cell up and to the left is overwritten before the next column needs it, so it is
        // kept here.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are dropping a letter of a, adding a letter of b, or pairing the
            // two letters, which costs 1 when they differ. "--chek" against "--check" comes to 1,
            // for the added 'c'.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Only the part before '=' is compared, so a long value does not hide a near miss: "--chek=x" is
// measured as "--chek". On equal distances the option listed first in kOptions is suggested, since
// a later one must be strictly closer.
std::string unknownOption(std::string_view word) {
    std::string message = "unknown option '" + std::string(word) + "'";
    const std::string_view name = word.substr(0, word.find('='));
    const OptionSpec* nearest = nullptr;
    std::size_t best = 3;  // suggest only what is two edits away or closer
    for (const OptionSpec& option : kOptions) {
        const std::size_t distance = editDistance(name, option.name);
        if (distance < best) {
            best = distance;
            nearest = &option;
        }
    }
    // A word with a single dash gets no suggestion: short words lie within two edits of one
    // another too easily to mean much.
    if (nearest != nullptr && word.rfind("--", 0) == 0)
        message += " (did you mean '" + std::string(nearest->name) + "'?)";
    return message;
}

// The whole text must be digits: from_chars stops at the 'x' of "4x", which leaves end short, and
// it takes no sign or leading space for an unsigned number. An empty text or an overflow comes
// back as an error. The variable jobs may already hold an out-of-range number when this returns
// false, so the caller must not use it then.
bool parseJobs(std::string_view text, unsigned& jobs) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    return error == std::errc() && end == text.data() + text.size() && jobs >= 1 &&
           jobs <= kMaxJobs;
}

// "R,C[,CSINK[,RDRIVER]]", each a finite number of at least 0.
std::optional<RcValues> parseRc(std::string_view text) {
    // Values not given stay 0; how many were given is passed on as the count.
    double values[4] = {0, 0, 0, 0};
    std::size_t count = 0;
    while (count < 4) {
        const std::size_t comma = text.find(',');
        // Out of a double's range (overflowing, or a value that is not 0
        // read as 0) it would give wrong delays.
        const double value = numberOf(text.substr(0, comma)).value_or(-1);
        // Written as a negated comparison so that NaN is refused too, along with the -1 that
        // stands for unreadable text. The upper limit shuts out infinity.
        if (!(value >= 0) || value > 1e300) return std::nullopt;
        values[count++] = value;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        // A comma after the fourth number means a fifth follows, so "1,2,3,4,5" is refused here
        // instead of losing its tail.
        if (count == 4) return std::nullopt;
    }
    if (count < 2) return std::nullopt;
    // The count tells a typed 0 from a missing value: "1,2" and "1,2,0" give the same numbers but
    // counts of 2 and 3, and --spef refuses the second.
    return RcValues{values[0], values[1], values[2], values[3], static_cast<int>(count)};
}

// The largest coordinate a tree file holds (2^31 - 1 ten-thousandths).
constexpr double kLargestCorner = 214748.3647;

// "X0,Y0,X1,Y1" in net-file units, as tree units: each corner within what a
// tree file holds, the first below the second.
std::optional<std::array<std::int64_t, 4>> parseWindow(std::string_view text) {
    std::array<std::int64_t, 4> window{};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t comma = text.find(',');
        // A comma must follow each of the first three numbers and not the fourth. "1,2,3" fails at
        // k = 2 and "1,2,3,4,5" at k = 3.
        if ((comma == std::string_view::npos) != (k == 3)) return std::nullopt;
        const auto value = numberOf(text.substr(0, comma));
        if (!value || std::fabs(*value) > kLargestCorner) return std::nullopt;
        // Tree units are ten-thousandths, so 0.5 becomes 5000. Rounding instead of truncating
        // keeps a decimal that binary cannot hold exactly from landing one unit low.
        window[k] = std::llround(*value * 10000);
        if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
    }
    // Compared after rounding, so corners that fall on the same tree unit are refused as an empty
    // window: 0.00001 and 0.00002 both become 0.
    if (window[0] >= window[2] || window[1] >= window[3]) return std::nullopt;
    return window;
}

// Whether "X0,Y0,X1,Y1" holds a number beyond what a tree file holds.
bool windowBeyondLimit(std::string_view text) {
    // Looks at each piece between commas and skips those that are not numbers, since it serves to
    // pick the better error message once parseWindow has refused the text. In "0,0,300000,5" the
    // third piece answers true. The last piece ends at the text's size, which puts start beyond it
    // and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto value = numberOf(text.substr(start, comma - start));
        if (value && std::fabs(*value) > kLargestCorner) return true;
        start = comma + 1;
    }
    return false;
}

// The words used for a command in error messages. Commands without a case here share the name of
// the conversion.
std::string_view commandWord(Command command) {
    switch (command) {
        case Command::check:
            return "--check";
        case Command::twoInput:
            return "--two-input";
        case Command::draw:
            return "--draw";
        case Command::report:
            return "--report";
        case Command::fromDef:
            return "--from-def";
        case Command::fromBookshelf:
            return "--from-bookshelf";
        case Command::compareSpef:
            return "--compare-spef";
        case Command::calibrate:
            return "--calibrate";
        default:
            return "the conversion";
    }
}

// A circuit NAME names a folder under ./DATA: one that would lead out of it
// is refused, whatever the command.
std::optional<std::string> unsafeName(const std::string& name) {
    // Only the whole names "." and ".." are refused, so "a..b" passes. An empty result means the
    // name is accepted; otherwise it holds the message.
    if (name.find('/') == std::string::npos && name != "." && name != "..") return std::nullopt;
    std::string message = "unsafe circuit NAME '" + name +
                          "': a NAME is a folder under ./DATA, so it holds no '/' and is not "
                          "'.' or '..'";
    if (name.find('/') != std::string::npos) {
        message += " (to read a net file by its path, give it with --input FILE)";
    }
    return message;
}

// Parses one command line. The helpers that return bool report a failure by filling result_
// through fail() and returning false; run() then hands result_ back. An object is meant for a
// single run, since given_ and result_ gather state.
class Parser {
  public:
    explicit Parser(const std::vector<std::string>& words) : words_(words) {}

    ParsedArguments run() {
        if (words_.empty()) {
            result_.outcome = ParsedArguments::Outcome::noArguments;
            return result_;
        }
        // Shared with option(), which moves it onto an option's value when that is a word of its
        // own; the loop's step then goes past it. After the loop it stands on the operand, or at
        // the end if there is none.
        std::size_t i = 0;
        bool ended = false;
        for (; i < words_.size(); ++i) {
            const std::string& word = words_[i];
            if (word == "--") {
                // The break skips the loop's own step, so the index is moved past "--" here. The
                // next word is then the operand even if it starts with '-'.
                ++i;
                ended = true;
                break;
            }
            if (!looksLikeOption(word)) break;
            if (!option(word, i)) return result_;
            // Returns before the operand is asked for, so "--help" works without a NAME. Words
            // after it are not looked at, but a bad option before it has already failed.
            if (args().command == Command::help || args().command == Command::version) {
                return result_;
            }
        }
        if (i == words_.size()) {
            return fail(args().command == Command::twoInput
                            ? "--two-input needs a FILE (\"-\" for standard input)"
                        : args().command == Command::compareSpef
                            ? "--compare-spef ESTIMATE needs a REFERENCE SPEF after the options"
                            : "a circuit NAME must follow the options");
        }
        args().operand = words_[i];
        const bool imports =
            args().command == Command::fromDef || args().command == Command::fromBookshelf;
        // An import followed by more words most likely took a LEF for its
        // NAME ("--lef dir/*.lef NAME"): that, not the NAME's '/', is news.
        if (imports && i + 1 < words_.size()) {
            return fail("'" + words_[i + 1] + "' after the NAME '" + args().operand +
                        "': an import takes one NAME, after its options (each LEF needs its "
                        "own --lef)");
        }
        // These two commands take a path as operand, where a '/' is normal, so the NAME rule is
        // not applied to them.
        const bool operandIsFile =
            args().command == Command::twoInput || args().command == Command::compareSpef;
        if (!operandIsFile) {
            if (auto unsafe = unsafeName(args().operand)) return fail(*unsafe);
        }
        if (args().command == Command::compareSpef && i + 1 < words_.size()) {
            return fail("--compare-spef takes one REFERENCE, not also '" + words_[i + 1] + "'");
        }
        // Looks for options placed after the operand, which would otherwise go unnoticed. Further
        // plain words are passed over for the commands that reach the end of this loop, but
        // --two-input refuses them.
        for (std::size_t j = i + 1; j < words_.size(); ++j) {
            const std::string& word = words_[j];
            // An import's extra word is most likely a forgotten option name
            // ("--lef a.lef b.lef NAME"): taking it as NAME would write elsewhere.
            if (imports) {
                return fail("'" + word + "' after the NAME '" + args().operand +
                            "': an import takes one NAME, after its options (each LEF needs its "
                            "own --lef)");
            }
            // "--two-input FILE --verify" has always been accepted.
            if (args().command == Command::twoInput && word == "--verify" && !ended) {
                // Set directly, without option(), so the name is not recorded in given_. After a
                // "--" this exception does not hold and the word is refused as a late option.
                args().verify = true;
                continue;
            }
            if (args().command == Command::twoInput && !looksLikeOption(word)) {
                return fail("--two-input takes one FILE, not also '" + word + "'");
            }
            if (!looksLikeOption(word)) continue;
            return fail("'" + word + "' after the " +
                        (args().command == Command::twoInput ? "FILE" : "NAME") +
                        ": options go before it");
        }
        return combinations();
    }

  private:
    static bool looksLikeOption(const std::string& word) {
        return word.size() > 1 && word[0] == '-';  // "-" alone is standard input
    }

    Arguments& args() { return result_.arguments; }

    // Stores the error in result_ and also returns a copy, so run() and combinations() can return
    // it in one step while the bool helpers ignore it.
    ParsedArguments fail(std::string error) {
        result_.outcome = ParsedArguments::Outcome::usageError;
        result_.error = std::move(error);
        return result_;
    }

    // Command::convert counts as no command chosen yet. Beyond that, two pairings are allowed in
    // either order, and repeating a command is accepted; other pairs fail.
    bool setCommand(Command command, std::string_view word) {
        // --draw with --compare-spef draws the comparison.
        const auto drawn = [](Command a, Command b) {
            return a == Command::compareSpef && b == Command::draw;
        };
        // The test is made both ways round because either option may come first. The comparison
        // stays the command, and drawing becomes a flag on it.
        if (drawn(command, args().command) || drawn(args().command, command)) {
            args().command = Command::compareSpef;
            args().drawComparison = true;
            return true;
        }
        // --from-def names the design that --report and --calibrate read.
        const auto readsDesign = [](Command a, Command b) {
            return (a == Command::report || a == Command::calibrate) && b == Command::fromDef;
        };
        if (readsDesign(command, args().command) || readsDesign(args().command, command)) {
            // --from-def gives way to the other command: "--report --from-def D" keeps report, and
            // "--from-def D --report" replaces fromDef with it. Either way designRead records that
            // a design was named.
            args().command = command == Command::fromDef ? args().command : command;
            args().designRead = true;
            return true;
        }
        if (args().command != Command::convert && args().command != command) {
            fail(std::string(word) + " and " + std::string(commandWord(args().command)) +
                 " cannot be combined");
            return false;
        }
        args().command = command;
        return true;
    }

    // Takes one option (and its value, moving `i` past it).
    bool option(const std::string& word, std::size_t& i) {
        // Only words with two dashes are split at '='. The first '=' counts, so a value may hold
        // more of them.
        const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        const OptionSpec* known = findOption(name);
        if (known == nullptr) {
            fail(unknownOption(word));
            return false;
        }
        // Stays empty when an option that takes a value is the last word; apply() then reports
        // what was expected.
        std::optional<std::string> value;
        const bool takesValue = !known->value.empty();
        if (equals != std::string::npos) {
            if (!takesValue) {
                fail(name + " takes no value");
                return false;
            }
            value = word.substr(equals + 1);
        } else if (takesValue && i + 1 < words_.size()) {
            value = words_[++i];
            // "--compare-spef --sinks E R" took --sinks for the ESTIMATE.
            const std::string& next = *value;
            // Refused only if the word names a known option, so a value such as the window
            // "-1,-1,1,1" gets through. The form with '=' skips this test: "--net=--check" asks
            // for a net of that name.
            if (next.rfind("-", 0) == 0 && findOption(next.substr(0, next.find('='))) != nullptr) {
                fail(name + " takes " + std::string(known->value) + ", not the option '" + next +
                     "' (options go before it or after its value; a file whose name starts "
                     "with '-' is given as ./" +
                     next + ")");
                return false;
            }
        }
        // Recorded without its value, the form in which given() and combinations() look it up.
        given_.push_back(name);
        return apply(name, value);
    }

    // The order of the branches matters. Those before the test for a missing or empty value must
    // cope with no value themselves; those after it may read *value freely. A new option with a
    // value belongs below that test unless it checks for itself.
    bool apply(const std::string& name, const std::optional<std::string>& value) {
        const std::string shown = value ? ", not '" + *value + "'" : std::string();
        if (name == "--help" || name == "-h") {
            args().command = Command::help;
        } else if (name == "--version") {
            args().command = Command::version;
        } else if (name == "--check") {
            return setCommand(Command::check, name);
        } else if (name == "--two-input") {
            return setCommand(Command::twoInput, name);
        } else if (name == "--draw") {
            return setCommand(Command::draw, name);
        } else if (name == "--report") {
            return setCommand(Command::report, name);
        } else if (name == "--verify") {
            args().verify = true;
        } else if (name == "--nets") {
            args().perNet = true;
        } else if (name == "--sinks") {
            args().perSink = true;
        } else if (name == "--jobs") {
            if (!value || !parseJobs(*value, args().jobs)) {
                fail("--jobs takes a whole number from 1 to 1024" + shown);
                return false;
            }
        } else if (name == "--topology") {
            const auto topology = value ? parseTopology(*value) : std::nullopt;
            const auto point = value ? value->find('.') : std::string::npos;
            const bool pd = value && value->rfind("pd:", 0) == 0;
            const bool shallow = value && value->rfind("shallow:", 0) == 0;
            // Reached once parseTopology has refused the text, to give a more exact reason. For
            // "pd:0.1234567890" the point is at 4 and the size is 15, so 15 - 4 - 1 = 10 places
            // are too many. The test for npos has to come before that subtraction.
            if (!topology && (pd || shallow) && point != std::string::npos &&
                value->size() - point - 1 > 9 &&
                value->find_first_not_of("0123456789", point + 1) == std::string::npos) {
                fail(std::string("--topology ") + (pd ? "pd:ALPHA" : "shallow:EPS") +
                     " takes at most nine decimal places, not '" + *value + "'");
                return false;
            }
            if (!topology) {
                fail(
                    "--topology takes star, mst, steiner, pd:ALPHA with ALPHA from 0 to 1, or "
                    "shallow:EPS with EPS a plain decimal from 0 to 999999999.999999999" +
                    shown);
                return false;
            }
            args().topology = *topology;
        } else if (name == "--rc") {
            const auto rc = value ? parseRc(*value) : std::nullopt;
            if (!rc) {
                fail("--rc takes R,C[,CSINK[,RDRIVER]], numbers of at least 0" + shown);
                return false;
            }
            args().rc = rc;
        } else if (!value || value->empty()) {
            fail(name + " takes " +
                 (name == "--net"           ? "a net's name"
                  : name == "--input"       ? "a FILE"
                  : name == "--wire-layers" ? "HLAYER,VLAYER"
                  : name == "--window"      ? "X0,Y0,X1,Y1, the window's corners in net-file units"
                  : name == "--sink-load"   ? "a number of femtofarads of at least 0"
                                            : "a file"));
            return false;
        } else if (name == "--net") {
            // --net and --lef add to a list each time they are given; for the other options that
            // store a value, a later one replaces the earlier.
            args().nets.push_back(*value);
        } else if (name == "--lef") {
            args().lefs.push_back(*value);
        } else if (name == "--input") {
            args().input = *value;
        } else if (name == "--spef") {
            args().spef = *value;
        } else if (name == "--layer-rc") {
            args().layerFile = *value;
        } else if (name == "--verilog") {
            args().verilog = *value;
        } else if (name == "--wire-layers") {
            const auto comma = value->find(',');
            // Asks for exactly one comma with text on both sides: "M2,M3" gives M2 for horizontal
            // and M3 for vertical wire, while "M2," and "M2,M3,M4" are refused.
            if (comma == std::string::npos || comma == 0 || comma + 1 == value->size() ||
                value->find(',', comma + 1) != std::string::npos) {
                fail("--wire-layers takes HLAYER,VLAYER, two LEF layer names" + shown);
                return false;
            }
            args().horizontalLayer = value->substr(0, comma);
            args().verticalLayer = value->substr(comma + 1);
        } else if (name == "--output") {
            args().output = *value;
        } else if (name == "--calibrate") {
            args().calibration = *value;
            return setCommand(Command::calibrate, name);
        } else if (name == "--extracted") {
            args().extracted = *value;
        } else if (name == "--compare-spef") {
            args().estimate = *value;
            return setCommand(Command::compareSpef, name);
        } else if (name == "--window") {
            const auto window = value ? parseWindow(*value) : std::nullopt;
            // Tried first, because a number too large also makes parseWindow fail, and the general
            // message would not tell the user why.
            if (!window && windowBeyondLimit(*value)) {
                fail(
                    "--window takes corners from -214748.3647 to 214748.3647 (what a tree file "
                    "holds)" +
                    shown);
                return false;
            }
            if (!window) {
                fail(
                    "--window takes X0,Y0,X1,Y1, the window's corners in net-file units with "
                    "X0 < X1 and Y0 < Y1" +
                    shown);
                return false;
            }
            args().window = window;
        } else if (name == "--sink-load") {
            // Borrows parseRc's checks by adding a second number: "5" is parsed as "5,0" and the
            // load is read back from the resistance. A comma in the value has to be refused
            // separately, since "5,1" would become the valid "5,1,0".
            const auto load = value ? parseRc(*value + ",0") : std::nullopt;
            if (!load || value->find(',') != std::string::npos) {
                fail("--sink-load takes a number of femtofarads of at least 0" + shown);
                return false;
            }
            args().sinkLoad = load->resistance;
        } else if (name == "--from-def" || name == "--from-bookshelf") {
            args().design = *value;
            return setCommand(name == "--from-def" ? Command::fromDef : Command::fromBookshelf,
                              name);
        }
        // An option with a value that is listed in kOptions but has no branch above ends here,
        // accepted without effect, so a new table entry needs its branch too.
        return true;
    }

    bool given(std::string_view name) const {
        return std::find(given_.begin(), given_.end(), name) != given_.end();
    }

    // Maps a command to its bit in an option's commands mask. The conversion takes the default;
    // help and version return from run() before this is asked.
    static unsigned bitOf(Command command) {
        switch (command) {
            case Command::check:
                return kCheckBit;
            case Command::draw:
                return kDrawBit;
            case Command::fromDef:
                return kFromDefBit;
            case Command::fromBookshelf:
                return kFromBookshelfBit;
            case Command::report:
                return kReportBit;
            case Command::twoInput:
                return kTwoInputBit;
            case Command::compareSpef:
                return kCompareSpefBit;
            case Command::calibrate:
                return kCalibrateBit;
            default:
                return kConvertBit;
        }
    }

    // Options that belong to some commands only, as kOptions says, and the
    // rules between options.
    ParsedArguments combinations() {
        // The command is settled by now, with --draw or --from-def already folded into the command
        // they serve, so the mask is tested against the final one.
        const Command command = args().command;
        const std::string with = std::string(commandWord(command));
        for (const std::string& name : given_) {
            const OptionSpec* option = findOption(name);
            // Options whose selects is not 0 are left out, as setCommand has already judged how
            // they combine. The pointer cannot be null: given_ holds only names that findOption
            // found.
            if (option->selects == 0 && (option->commands & bitOf(command)) == 0) {
                return fail(name + " goes with " + commandsInWords(option->commands) +
                            " only, not with " + with);
            }
        }
        if (command == Command::fromDef && args().lefs.empty()) {
            return fail("--from-def needs at least one --lef LEF (the cells' library)");
        }
        if (command == Command::calibrate && (!args().designRead || args().lefs.empty())) {
            return fail(
                "--calibrate needs the routed design, --from-def DEF, and its library, "
                "--lef LEF");
        }
        if (command == Command::calibrate && args().calibration == args().extracted) {
            return fail("--calibrate and --extracted name the same file");
        }
        if (command == Command::report) {
            // Comparing the two for inequality demands both or neither: a plain --report passes,
            // while --wire-layers without --from-def, or the reverse, fails.
            if (given("--wire-layers") != args().designRead ||
                (given("--wire-layers") && args().lefs.empty())) {
                return fail(
                    "--report times the wire on its layers with --wire-layers HLAYER,VLAYER, "
                    "--from-def DEF (the design NAME was imported from) and --lef LEF, all "
                    "three");
            }
            if (given("--wire-layers") && given("--rc")) {
                return fail(
                    "--report takes the wire's values from --rc or from --wire-layers, not "
                    "both (a sink's load with --wire-layers is --sink-load FF)");
            }
            if (given("--sink-load") && !given("--wire-layers")) {
                return fail("--sink-load goes with --report --wire-layers (with --rc, CSINK)");
            }
        }
        if (given("--nets") && given("--sinks"))
            return fail("--nets and --sinks cannot be combined");
        if (args().drawComparison && (given("--nets") || given("--sinks"))) {
            return fail("--draw and --" + std::string(given("--nets") ? "nets" : "sinks") +
                        " cannot be combined");
        }
        if (given("--rc") && command != Command::report && !given("--spef")) {
            return fail("--rc goes with --report, or with --spef");
        }
        if (given("--layer-rc") && !given("--wire-layers") && command != Command::calibrate) {
            return fail("--layer-rc goes with --wire-layers (it completes the LEF layers' values)");
        }
        // These commands use the wire's layers for their own work, so they may take --wire-layers
        // without --spef.
        const bool layered = command == Command::report || command == Command::calibrate;
        if (given("--wire-layers") && !given("--spef") && !layered) {
            return fail("--wire-layers goes with --spef (the LEF has the wire's layers)");
        }
        // An import from a DEF picks the wire's layers itself.
        if (given("--spef") && !given("--rc") && !given("--wire-layers") &&
            command != Command::fromDef) {
            return fail(
                "--spef needs the wire's values: --rc R,C (ohms and femtofarads per unit "
                "of wire) or, with --from-def, --wire-layers HLAYER,VLAYER");
        }
        // Goes by how many values were typed, not by their size, so even "--rc 1,2,0" is refused.
        if (given("--spef") && args().rc && args().rc->count > 2) {
            return fail(
                "--spef takes --rc R,C: a sink's load and the driver's resistance are the "
                "analyser's, from its library (CSINK and RDRIVER go with --report)");
        }
        if (given("--spef") && given("--rc") && given("--wire-layers")) {
            return fail("--spef takes its values from --rc or from --wire-layers, not both");
        }
        if (given("--spef") && (args().input == "-" || args().output == "-")) {
            return fail(
                "--spef reads the net file and the tree file back: it does not go with "
                "--input - or --output -");
        }
        if (given("--verilog") && given("--spef") && args().verilog == args().spef) {
            return fail("--verilog and --spef name the same file");
        }
        // An empty output means that --output was not given, which is no clash.
        if (given("--spef") && !args().output.empty() && args().output == args().spef) {
            return fail("--spef and --output name the same file");
        }
        return result_;
    }

    // A reference to the caller's words, which must outlive the parser. parseArguments keeps to
    // this by building and running it within one statement.
    const std::vector<std::string>& words_;
    std::vector<std::string> given_;
    ParsedArguments result_;
};

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& words) {
    return Parser(words).run();
}
