/*
 * Checks a net file line by line and reports structural faults through a callback, without
 * converting anything. checkNetFile passes a Checker to scanNetLines, and each line's first word
 * decides whether it goes to the net grammar, becomes a finding of its own or is passed over.
 * Findings tied to a net go through grammar_, which works with pending_, while those about the
 * whole file go straight out through Emit. Both ways share Emit's counter. finish() must follow
 * the last line, since some faults show only at the end.
 */
#include "check/net_checker.h"

#include <cstring>
#include <string_view>

#include "check/pending_findings.h"
#include "net/first_word.h"
#include "net/net_grammar.h"
#include "net/net_lines.h"
#include "net/plain_decimal.h"

namespace {

class Checker {
  public:
    // `report` is kept by reference, so it must outlive the Checker. pending_ is declared ahead of
    // grammar_ because the grammar is constructed with it.
    Checker(const std::function<void(const Finding&)>& report)
        : report_(report), grammar_(pending_, Emit{this}) {}

    bool stopped() const { return pending_.error() != 0; }

    std::optional<Failure> line(RecordScanner& scan, std::uint64_t number) {
        line_ = number;
        if (treeFile_) return std::nullopt;
        const auto first = scan.word();
        if (first.empty()) return std::nullopt;
        text_ = true;
        // A tree file given by mistake is one finding, not one a line.
        const std::string_view word = first;
        // A tab does not end a word here, so "Circuit\tadder" arrives as one word and only its
        // first eight characters are compared.
        if (number == 1 && (word == "Circuit" || word.substr(0, 8) == "Circuit\t")) {
            treeFile_ = true;
            Emit{this}({1, Fault::treeFileGiven, 0, 0});
            return std::nullopt;
        }
        // A first word that the conversion ignores although the user surely
        // meant a keyword is a finding too.
        const FirstWord kind = classifyFirstWord(first);
        const char detail = detailOf(kind.keyword);
        switch (kind.kind) {
            case FirstWord::Kind::keyword:
                onRecord(kind.keyword, scan);
                break;
            case FirstWord::Kind::otherCase:
                grammar_.add({line_, Fault::keywordInOtherCase, detail, 0});
                break;
            case FirstWord::Kind::gluedByTab:
                grammar_.add({line_, Fault::keywordGluedByTab, detail, 0});
                break;
            case FirstWord::Kind::other:
                break;
        }
        return std::nullopt;
    }

    void finish() {
        if (treeFile_) return;
        grammar_.finish();
        // Line number 0 marks a finding about the whole file. A file with only blank lines never
        // sets text_ and so gets no such finding.
        if (text_ && !netRecord_) Emit{this}({0, Fault::noNetRecord, 0, 0});
    }

    std::uint64_t findings() const { return count_; }
    int error() const { return pending_.error(); }

  private:
    struct Emit {
        Checker* checker;
        void operator()(const Finding& finding) const {
            ++checker->count_;
            checker->report_(finding);
        }
    };

    void onRecord(Keyword keyword, RecordScanner& scan) {
        switch (keyword) {
            case Keyword::net:
                netRecord_ = true;
                grammar_.net(line_, !scan.word().empty());
                break;
            case Keyword::endnet:
                grammar_.endnet(line_);
                break;
            case Keyword::source:
            case Keyword::sink:
                onPin(keyword, scan);
                break;
            case Keyword::none:
                break;
        }
    }

    void onPin(Keyword keyword, RecordScanner& scan) {
        grammar_.pin(line_, keyword == Keyword::source);
        scan.word();  // the pin's name
        const auto x = scan.word();
        const auto y = scan.word();
        // Words come in order, so a missing x leaves y empty too and this one test covers both.
        // With x alone present, x is still checked below.
        if (y.empty()) grammar_.add({line_, Fault::pinWithTooFewWords, detailOf(keyword), 0});
        if (!x.empty()) checkCoordinate(x, 'x');
        if (!y.empty()) checkCoordinate(y, 'y');
    }

    // A plain decimal, read in place, is wholly a number without asking strtod.
    void checkCoordinate(PaddedWord word, char axis) {
        const std::int64_t scaled = coordinateOf(word);
        // The range is tested first, so one word gives at most one finding.
        if (scaled == kOutOfRange) {
            grammar_.add({line_, Fault::coordinateOutOfRange, axis, 0});
        } else if (!readPlainDecimal(word) && !isWhollyANumber(word)) {
            grammar_.add(
                {line_, Fault::coordinateNotANumber, axis, static_cast<std::int32_t>(scaled)});
        }
    }

    const std::function<void(const Finding&)>& report_;
    PendingFindings pending_;
    NetGrammar<PendingFindings, Emit> grammar_;
    std::uint64_t line_ = 0;
    std::uint64_t count_ = 0;
    bool text_ = false;
    bool netRecord_ = false;
    bool treeFile_ = false;
};

}  // namespace

CheckResult checkNetFile(LineReader& net, const std::string& netPath,
                         const std::function<void(const Finding&)>& report) {
    Checker checker(report);
    auto failure = scanNetLines(net, netPath, checker);
    // finish() runs only after a complete scan. The error is asked again afterwards, so that one
    // raised during finish() is returned as well.
    if (!failure && checker.error() == 0) checker.finish();
    if (!failure && checker.error() != 0) {
        failure = Failure{"temporary file", 0, std::strerror(checker.error())};
    }
    return {checker.findings(), failure};
}
