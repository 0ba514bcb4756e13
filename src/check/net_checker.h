#ifndef VELMORA_NET_CHECKER_H_
#define VELMORA_NET_CHECKER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/finding.h"
#include "net/line_reader.h"
#include "support/failure.h"

/// Reads a net file exactly as the conversion does and hands `report`, in
/// file order, every structural fault that the conversion passes over: pins
/// outside nets, nets without or with two sources, sinks before their source,
/// unclosed nets, stray ENDNETs, missing words, coordinates that are not
/// wholly numbers or out of range, and keywords in another letter case or
/// glued to more text by a tab. Returns the count of findings, or the failure
/// that stopped the reading.
struct CheckResult {
    std::uint64_t findings = 0;
    std::optional<Failure> failure;
};

CheckResult checkNetFile(LineReader& net, const std::string& netPath,
                         const std::function<void(const Finding&)>& report);

#endif  // VELMORA_NET_CHECKER_H_
