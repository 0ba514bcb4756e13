/*
 * Rewrites one netlist, from a file or standard input, into gates of at most two inputs and prints
 * the result on standard output. The text is read whole, parsed into statements and built into a
 * circuit, and the rewrite works from both. With verification asked for, the rewritten text is
 * parsed afresh and compared with the original before any of it is printed. Warnings, failures and
 * the summary of the proof go through reportFailure, so standard output carries the netlist alone.
 */
#include "bench/two_input_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bench/bench_netlist.h"
#include "bench/equivalence.h"
#include "bench/two_input_rewrite.h"
#include "support/failure.h"
#include "support/standard_output.h"

namespace {

// Netlists are checked whole before anything is written, so they are held
// whole; this bound keeps that memory bounded too.
constexpr std::size_t kMaxNetlistBytes = std::size_t{256} << 20;

// Appends to `text` until end of input. An empty result means success; a string is the reason for
// the failure.
std::optional<std::string> readWhole(int fd, std::string& text) {
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got == 0) return std::nullopt;
        if (got < 0) {
            // A signal interrupted the read before any byte arrived, so nothing is lost by asking
            // again.
            if (errno == EINTR) continue;
            return std::string(std::strerror(errno));
        }
        // Tested before the append, so `text` never grows past the bound: exactly 268435456 bytes
        // still pass, one more fails.
        if (text.size() + static_cast<std::size_t>(got) > kMaxNetlistBytes)
            return "netlist too large (over " + std::to_string(kMaxNetlistBytes) + " bytes)";
        text.append(block, static_cast<std::size_t>(got));
    }
}

std::optional<ConversionFailure> readNetlist(const std::string& file, const std::string& name,
                                             std::string& text) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ConversionFailure{name, 0, std::strerror(errno)};
    auto error = readWhole(fd, text);
    // Standard input was not opened here, so it stays open. The reason for a failed read is
    // already a string, which close cannot change through errno.
    if (!standardInput) ::close(fd);
    if (error) return ConversionFailure{name, 0, *error};
    return std::nullopt;
}

// Parses and checks a netlist; the failure names `name` and the line.
std::optional<ConversionFailure> load(const std::string& name, const std::string& text,
                                      std::vector<Statement>& statements, Circuit& circuit) {
    auto error = parseBench(text, statements);
    if (!error) error = buildCircuit(statements, circuit);
    if (error) return ConversionFailure{name, error->line, error->reason};
    return std::nullopt;
}

std::string count(std::uint64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Both proofs; reports on standard error and returns whether they hold.
bool verify(const std::string& name, const std::vector<Statement>& statements,
            const Circuit& circuit, const TwoInputRewrite& rewrite) {
    std::vector<Statement> rewrittenStatements;
    Circuit rewrittenCircuit;
    if (auto failure = load(name, rewrite.text, rewrittenStatements, rewrittenCircuit)) {
        // The line at fault counts in the rewritten text, not in the file that `name` stands for,
        // so it goes into the message and the line field stays 0.
        reportFailure({name, 0,
                       "not equivalent: the rewritten netlist is not sound: line " +
                           std::to_string(failure->line) + ": " + failure->reason});
        return false;
    }
    auto local = proveGatesLocally(statements, rewrittenStatements, rewrite.replacements);
    if (!local.equivalent) {
        reportFailure({name, local.line, "not equivalent: " + local.difference});
        return false;
    }
    const auto global = simulateBoth(circuit, rewrittenCircuit);
    if (!global.equivalent) {
        reportFailure({name, 0, "not equivalent: " + global.difference});
        return false;
    }
    const std::string agree =
        count(global.patterns, "pattern") + (global.patterns == 1 ? " agrees" : " agree");
    std::string summary = "proved equivalent: " + count(local.gatesProved, "gate") +
                          " checked exhaustively, " + agree;
    // One sampled gate is enough to drop the word "proved": with 5 gates checked exhaustively and
    // 1 sampled, the summary opens with "equivalent on every pattern tried".
    if (local.gatesSampled > 0) {
        summary = "equivalent on every pattern tried: " + count(local.gatesProved, "gate") +
                  " checked exhaustively, " + count(local.gatesSampled, "gate") +
                  " too wide for that checked on random patterns, " + agree;
    }
    reportFailure({name, 0, summary});
    return true;
}

}  // namespace

TwoInputStatus rewriteNetlistFile(const std::string& file, bool verifyResult) {
    const std::string name = file == "-" ? "standard input" : file;
    std::string text;
    std::vector<Statement> statements;
    Circuit circuit;
    auto failure = readNetlist(file, name, text);
    if (!failure) failure = load(name, text, statements, circuit);
    if (failure) {
        reportFailure(*failure);
        return TwoInputStatus::failed;
    }
    const auto rewrite = rewriteToTwoInputs(statements, circuit);
    for (const auto& warning : rewrite.warnings) {
        reportFailure({name, warning.line, "warning: " + warning.reason});
    }
    // A failed proof returns before the write, so with verification on no unproved netlist reaches
    // standard output.
    if (verifyResult && !verify(name, statements, circuit, rewrite))
        return TwoInputStatus::notProved;

    if (!writeStandardOutput(rewrite.text)) return TwoInputStatus::failed;
    return TwoInputStatus::rewritten;
}
