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
    Checker(const std::function<void(const Finding&)>& report)
        : report_(report), grammar_(pending_, Emit{this}) {}

    bool stopped() const { return pending_.error() != 0; }

    std::optional<ConversionFailure> line(RecordScanner& scan, std::uint64_t number) {
        line_ = number;
        const auto first = scan.word();
        if (first.empty()) return std::nullopt;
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

    void finish() { grammar_.finish(); }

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
        if (y.empty()) grammar_.add({line_, Fault::pinWithTooFewWords, detailOf(keyword), 0});
        if (!x.empty()) checkCoordinate(x, 'x');
        if (!y.empty()) checkCoordinate(y, 'y');
    }

    // A plain decimal, read in place, is wholly a number without asking strtod.
    void checkCoordinate(PaddedWord word, char axis) {
        const std::int64_t scaled = coordinateOf(word);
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
};

}  // namespace

CheckResult checkNetFile(LineReader& net, const std::string& netPath,
                         const std::function<void(const Finding&)>& report) {
    Checker checker(report);
    auto failure = scanNetLines(net, netPath, checker);
    if (!failure && checker.error() == 0) checker.finish();
    if (!failure && checker.error() != 0) {
        failure = ConversionFailure{"temporary file", 0, std::strerror(checker.error())};
    }
    return {checker.findings(), failure};
}
