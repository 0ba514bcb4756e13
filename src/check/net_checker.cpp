#include "check/net_checker.h"

#include <cstring>
#include <string_view>

#include "check/pending_findings.h"
#include "net/net_lines.h"
#include "net/plain_decimal.h"

namespace {

enum class Keyword { none, net, endnet, source, sink };

constexpr struct {
    std::string_view text;
    Keyword keyword;
    char detail;
} kKeywords[] = {{"NET", Keyword::net, 'N'},
                 {"ENDNET", Keyword::endnet, 'E'},
                 {"Source", Keyword::source, 'S'},
                 {"Sink", Keyword::sink, 's'}};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

class Checker {
  public:
    Checker(const std::function<void(const Finding&)>& report) : report_(report) {}

    bool stopped() const { return pending_.error() != 0; }

    std::optional<ConversionFailure> line(RecordScanner& scan, std::uint64_t number) {
        line_ = number;
        const auto first = scan.word();
        if (first.empty()) return std::nullopt;
        for (const auto& k : kKeywords) {
            if (first == k.text) {
                onRecord(k.keyword, k.detail, scan);
                return std::nullopt;
            }
        }
        checkLookalike(first);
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
    void checkCoordinate(std::string_view word, char axis) {
        const std::int64_t scaled = coordinateOf(word);
        if (scaled == kOutOfRange) {
            add(Fault::coordinateOutOfRange, axis);
        } else if (!readPlainDecimal(word) && !isWhollyANumber(word)) {
            add(Fault::coordinateNotANumber, axis, static_cast<std::int32_t>(scaled));
        }
    }

    // A first word that the conversion ignores although the user surely meant
    // a keyword: the same letters in another case, or a keyword and a tab.
    void checkLookalike(std::string_view first) {
        const auto tab = first.find('\t');
        const auto head = first.substr(0, tab);
        for (const auto& k : kKeywords) {
            if (!equalIgnoringCase(head, k.text)) continue;
            add(tab != std::string_view::npos ? Fault::keywordGluedByTab
                                              : Fault::keywordInOtherCase,
                k.detail);
            return;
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
