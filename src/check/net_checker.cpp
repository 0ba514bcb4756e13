#include "check/net_checker.h"

#include <cstring>
#include <string_view>

#include "check/pending_findings.h"
#include "net/first_word.h"
#include "net/net_lines.h"
#include "net/plain_decimal.h"

namespace {

class Checker {
  public:
    Checker(const std::function<void(const Finding&)>& report) : report_(report) {}

    bool stopped() const { return pending_.error() != 0; }

    std::optional<ConversionFailure> line(RecordScanner& scan, std::uint64_t number) {
        line_ = number;
        const auto first = scan.word();
        if (first.empty()) return std::nullopt;
        // A first word that the conversion ignores although the user surely
        // meant a keyword is a finding too.
        const FirstWord kind = classifyFirstWord(first);
        switch (kind.kind) {
            case FirstWord::Kind::keyword:
                onRecord(kind.keyword, detailOf(kind.keyword), scan);
                break;
            case FirstWord::Kind::otherCase:
                add(Fault::keywordInOtherCase, detailOf(kind.keyword));
                break;
            case FirstWord::Kind::gluedByTab:
                add(Fault::keywordGluedByTab, detailOf(kind.keyword));
                break;
            case FirstWord::Kind::other:
                break;
        }
        return std::nullopt;
    }

    /// Closes a net left open at the end of the file.
    void finish() {
        if (inNet_) closeNet(false);
    }

    std::uint64_t findings() const { return count_; }
    int error() const { return pending_.error(); }

  private:
    void onRecord(Keyword keyword, char detail, RecordScanner& scan) {
        switch (keyword) {
            case Keyword::net:
                if (inNet_) closeNet(false);
                inNet_ = true;
                netLine_ = line_;
                netHasSource_ = false;
                netNameMissing_ = scan.word().empty();
                break;
            case Keyword::endnet:
                if (inNet_) {
                    closeNet(true);
                } else {
                    add(Fault::endnetWithoutNet);
                }
                break;
            case Keyword::source:
            case Keyword::sink:
                onPin(keyword == Keyword::source, detail, scan);
                break;
            case Keyword::none:
                break;
        }
    }

    void onPin(bool isSource, char detail, RecordScanner& scan) {
        if (!inNet_) {
            add(isSource ? Fault::sourceOutsideNet : Fault::sinkOutsideNet);
        } else if (isSource) {
            if (netHasSource_) add(Fault::secondSource);
            netHasSource_ = true;
        } else if (!netHasSource_) {
            add(Fault::sinkBeforeSource);
        }
        scan.word();  // the pin's name
        const auto x = scan.word();
        const auto y = scan.word();
        if (y.empty()) add(Fault::pinWithTooFewWords, detail);
        if (!x.empty()) checkCoordinate(x, 'x');
        if (!y.empty()) checkCoordinate(y, 'y');
    }

    // A plain decimal, read in place, is wholly a number without asking strtod.
    void checkCoordinate(PaddedWord word, char axis) {
        const std::int64_t scaled = coordinateOf(word);
        if (scaled == kOutOfRange) {
            add(Fault::coordinateOutOfRange, axis);
        } else if (!readPlainDecimal(word) && !isWhollyANumber(word)) {
            add(Fault::coordinateNotANumber, axis, static_cast<std::int32_t>(scaled));
        }
    }

    // The findings of a NET line are known only when its net ends, so the
    // findings inside the net wait for them.
    void closeNet(bool closed) {
        inNet_ = false;
        if (netNameMissing_) emit({netLine_, Fault::netWithoutName, 'N', 0});
        if (!closed) emit({netLine_, Fault::netNotClosed, 'N', 0});
        if (!netHasSource_) emit({netLine_, Fault::netWithoutSource, 'N', 0});
        // In a net without a source, its sinks are not reported one by one.
        const bool keepSinks = netHasSource_;
        pending_.release([&](const Finding& finding) {
            if (keepSinks || finding.fault != Fault::sinkBeforeSource) emit(finding);
        });
    }

    void add(Fault fault, char detail = 0, std::int32_t value = 0) {
        const Finding finding{line_, fault, detail, value};
        if (inNet_) {
            pending_.add(finding);
        } else {
            emit(finding);
        }
    }

    void emit(const Finding& finding) {
        ++count_;
        report_(finding);
    }

    const std::function<void(const Finding&)>& report_;
    PendingFindings pending_;
    std::uint64_t line_ = 0;
    std::uint64_t count_ = 0;
    bool inNet_ = false;
    std::uint64_t netLine_ = 0;
    bool netHasSource_ = false;
    bool netNameMissing_ = false;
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
