#include "arguments.h"

#include <charconv>
#include <string_view>

namespace {

constexpr unsigned kMaxJobs = 1024;

bool isOptionWord(std::string_view word) {
    return word == "--help" || word == "--version" || word == "--check" || word == "--two-input" ||
           word == "--verify" || word == "--jobs" || word == "--topology" || word == "--draw" ||
           word == "--net";
}

bool parseJobs(std::string_view text, unsigned& jobs) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    return error == std::errc() && end == text.data() + text.size() && jobs >= 1 &&
           jobs <= kMaxJobs;
}

std::string_view commandWord(Command command) {
    switch (command) {
        case Command::check:
            return "--check";
        case Command::twoInput:
            return "--two-input";
        case Command::draw:
            return "--draw";
        default:
            return "";
    }
}

class Parser {
  public:
    explicit Parser(const std::vector<std::string>& words) : words_(words) {}

    ParsedArguments run() {
        if (words_.empty()) {
            result_.outcome = ParsedArguments::Outcome::noArguments;
            return result_;
        }
        std::size_t i = 0;
        for (; i < words_.size(); ++i) {
            const std::string& word = words_[i];
            if (word == "--") {
                ++i;
                break;
            }
            if (!isOptionWord(word)) break;
            if (word == "--help" || word == "--version") {
                args().command = word == "--help" ? Command::help : Command::version;
                return result_;
            }
            if (!option(word, i)) return result_;
        }
        if (i == words_.size()) {
            return fail(args().command == Command::twoInput
                            ? "--two-input needs a FILE (\"-\" for standard input)"
                            : "a circuit NAME must follow the options");
        }
        args().operand = words_[i];
        for (std::size_t j = i + 1; j < words_.size(); ++j) {
            const std::string& word = words_[j];
            // "--two-input FILE --verify" has always been accepted.
            if (args().command == Command::twoInput && word == "--verify" && j == i + 1) {
                args().verify = true;
                continue;
            }
            if (args().command == Command::twoInput && word.rfind("--", 0) != 0) {
                return fail("--two-input takes one FILE, not also '" + word + "'");
            }
            if (word.rfind("--", 0) != 0) continue;
            return fail("'" + word + "' after the " +
                        (args().command == Command::twoInput ? "FILE" : "NAME") +
                        ": options go before it");
        }
        return combinations();
    }

  private:
    Arguments& args() { return result_.arguments; }

    ParsedArguments fail(std::string error) {
        result_.outcome = ParsedArguments::Outcome::usageError;
        result_.error = std::move(error);
        return result_;
    }

    // Takes one option word (and its value, moving `i` past it).
    bool option(const std::string& word, std::size_t& i) {
        if (word == "--check" || word == "--two-input" || word == "--draw") {
            const Command command = word == "--check"       ? Command::check
                                    : word == "--two-input" ? Command::twoInput
                                                            : Command::draw;
            if (args().command != Command::convert && args().command != command) {
                fail(word + " and " + std::string(commandWord(args().command)) +
                     " cannot be combined");
                return false;
            }
            args().command = command;
        } else if (word == "--verify") {
            args().verify = true;
        } else if (word == "--jobs") {
            if (i + 1 == words_.size() || !parseJobs(words_[i + 1], args().jobs)) {
                fail("--jobs takes a whole number from 1 to 1024" +
                     (i + 1 == words_.size() ? std::string() : ", not '" + words_[i + 1] + "'"));
                return false;
            }
            ++i;
        } else if (word == "--net") {
            if (i + 1 == words_.size()) {
                fail("--net takes a net's name");
                return false;
            }
            args().nets.push_back(words_[++i]);
        } else if (word == "--topology") {
            const auto topology =
                i + 1 == words_.size() ? std::nullopt : parseTopology(words_[i + 1]);
            if (!topology) {
                fail("--topology takes star, mst, steiner or pd:ALPHA with ALPHA from 0 to 1" +
                     (i + 1 == words_.size() ? std::string() : ", not '" + words_[i + 1] + "'"));
                return false;
            }
            args().topology = *topology;
            topologyGiven_ = true;
            ++i;
        }
        return true;
    }

    // Options that belong to one command only.
    ParsedArguments combinations() {
        if (args().verify && args().command != Command::twoInput) {
            return fail("--verify goes with --two-input only");
        }
        if (args().jobs != 0 && args().command != Command::convert) {
            return fail("--jobs goes with the conversion only, not with " +
                        std::string(commandWord(args().command)));
        }
        if (!args().nets.empty() && args().command != Command::draw) {
            return fail("--net goes with --draw only");
        }
        if (topologyGiven_ && args().command != Command::convert) {
            return fail("--topology goes with the conversion only, not with " +
                        std::string(commandWord(args().command)));
        }
        return result_;
    }

    const std::vector<std::string>& words_;
    bool topologyGiven_ = false;
    ParsedArguments result_;
};

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& words) {
    return Parser(words).run();
}
