#ifndef VELMORA_NET_NET_GRAMMAR_H_
#define VELMORA_NET_NET_GRAMMAR_H_

#include <cstdint>

#include "net/finding.h"
#include "net/first_word.h"

/// The structural rules of net files, in one place: nets open with NET and
/// close with ENDNET, hold one Source before their Sinks, and pins stand
/// inside nets. Fed the records of a file in order, it hands each fault to
/// `emit` in the order --check reports them: a fault outside any net at once;
/// those inside a net when it ends, the NET line's own first (no name, not
/// closed, no source), then the rest in file order (a net without a source
/// does not list its sinks one by one). `Store` holds a net's faults until
/// then: all of them for --check, only the first that stops a conversion
/// for --topology. `Store` has add(Finding) and release(emit).
template <class Store, class Emit>
class NetGrammar {
  public:
    NetGrammar(Store& store, Emit emit) : store_(store), emit_(emit) {}

    void net(std::uint64_t line, bool named) {
        if (inNet_) closeNet(false);
        inNet_ = true;
        netLine_ = line;
        hasSource_ = false;
        nameMissing_ = !named;
    }

    void endnet(std::uint64_t line) {
        if (inNet_) {
            closeNet(true);
        } else {
            add({line, Fault::endnetWithoutNet, detailOf(Keyword::endnet), 0});
        }
    }

    /// A Source or Sink record; its words and coordinates are checked by the
    /// caller, who knows how it reads them, and added with `add`.
    void pin(std::uint64_t line, bool isSource) {
        const Keyword keyword = isSource ? Keyword::source : Keyword::sink;
        if (!inNet_) {
            add({line, isSource ? Fault::sourceOutsideNet : Fault::sinkOutsideNet,
                 detailOf(keyword), 0});
        } else if (isSource) {
            if (hasSource_) add({line, Fault::secondSource, detailOf(keyword), 0});
            hasSource_ = true;
        } else if (!hasSource_) {
            add({line, Fault::sinkBeforeSource, detailOf(keyword), 0});
        }
    }

    /// Any fault of the current line: held until the net ends, if one is open.
    void add(const Finding& finding) {
        if (inNet_) {
            store_.add(finding);
        } else {
            emit_(finding);
        }
    }

    /// Closes a net left open at the end of the file.
    void finish() {
        if (inNet_) closeNet(false);
    }

    bool inNet() const { return inNet_; }

  private:
    void closeNet(bool closed) {
        inNet_ = false;
        const char net = detailOf(Keyword::net);
        if (nameMissing_) emit_({netLine_, Fault::netWithoutName, net, 0});
        if (!closed) emit_({netLine_, Fault::netNotClosed, net, 0});
        if (!hasSource_) emit_({netLine_, Fault::netWithoutSource, net, 0});
        const bool keepSinks = hasSource_;
        store_.release([&](const Finding& finding) {
            if (keepSinks || finding.fault != Fault::sinkBeforeSource) emit_(finding);
        });
    }

    Store& store_;
    Emit emit_;
    bool inNet_ = false;
    std::uint64_t netLine_ = 0;
    bool hasSource_ = false;
    bool nameMissing_ = false;
};

#endif  // VELMORA_NET_NET_GRAMMAR_H_
