#include "commands/two_input_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "netlist/bench_netlist.h"
#include "netlist/equivalence.h"
#include "netlist/two_input_rewrite.h"
#include "support/failure.h"
#include "support/file_io.h"
#include "support/input_stream.h"
#include "support/ordered_pipeline.h"
#include "support/output_buffer.h"
#include "support/standard_output.h"

namespace {

// Netlists are checked whole before anything is written, so they are held
// whole; this bound keeps that memory bounded too.
constexpr std::size_t kMaxNetlistBytes = std::size_t{256} << 20;

std::optional<std::string> readWhole(int fd, const std::string& file, std::string& text) {
    // A file's size is known first: one over the limit is refused unread.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (static_cast<std::uint64_t>(status.st_size) > kMaxNetlistBytes) {
            return "netlist too large (over " + std::to_string(kMaxNetlistBytes) + " bytes)";
        }
        text.reserve(static_cast<std::size_t>(status.st_size));
    }
    InputStream input(fd, InputStream::namedGzip(file));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = input.read(block, sizeof block);
        if (got == 0) return std::nullopt;
        if (got < 0) return input.failure();
        if (text.size() + static_cast<std::size_t>(got) > kMaxNetlistBytes)
            return "netlist too large (over " + std::to_string(kMaxNetlistBytes) + " bytes)";
        text.append(block, static_cast<std::size_t>(got));
    }
}

std::optional<Failure> readNetlist(const std::string& file, const std::string& name,
                                   std::string& text) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure{name, 0, std::strerror(errno)};
    auto error = readWhole(fd, file, text);
    if (!standardInput) ::close(fd);
    if (error) return Failure{name, 0, *error};
    return std::nullopt;
}

// What the rewriting thread hands to the proving one: a run of statements,
// with the text that replaces each replaced one.
struct RewriteBlock {
    struct Entry {
        std::size_t statement;
        std::size_t begin;  // its replacement in `text`; begin == end: kept as it was
        std::size_t end;
    };
    std::string text;
    std::vector<Entry> entries;
};
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kBlockStatements = std::size_t{1} << 14;

// Proves blocks on a thread of its own, in the order handed, at most two
// waiting (so memory stays bounded); on the caller's thread when no thread
// can be started. Throws again what proving threw.
class BlockProofs {
  public:
    explicit BlockProofs(std::function<void(RewriteBlock&)> prove)
        : pipeline_(1, std::move(prove), false) {}

    void hand(RewriteBlock block) {
        while (pipeline_.inFlight() > 2) pipeline_.retireOldest();
        pipeline_.submit(std::make_unique<RewriteBlock>(std::move(block)));
    }

    void finish() {
        while (pipeline_.inFlight() > 0) pipeline_.retireOldest();
    }

  private:
    OrderedPipeline<RewriteBlock> pipeline_;
};

std::string count(std::uint64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The whole-netlist proof; reports on standard error and returns whether it
// holds. The gates were proved one by one already (`local`).
bool verify(const std::string& name, const Netlist& netlist, const Circuit& circuit,
            const Circuit& rewritten, const EquivalenceReport& local) {
    const SignalNames names = [&](std::uint32_t signal) { return netlist.nameOf(signal); };
    const auto global = simulateBoth(circuit, names, rewritten, names);
    if (!global.equivalent) {
        reportFailure({name, 0, "not equivalent: " + global.difference});
        return false;
    }
    const std::string agree =
        count(global.patterns, "pattern") + (global.patterns == 1 ? " agrees" : " agree");
    std::string summary =
        "proved equivalent: " + count(local.gatesProved, "gate") + " checked exhaustively, ";
    if (local.gatesByShape > 0) {
        summary += count(local.gatesByShape, "wider gate") +
                   (local.gatesByShape == 1 ? " by the shape of its tree, "
                                            : " by the shape of their tree, ");
    }
    summary += agree;
    reportNote(name, summary);
    return true;
}

}  // namespace

TwoInputStatus rewriteNetlistFile(const std::string& file, bool verifyResult) {
    const std::string name = file == "-" ? "standard input" : file;
    std::string text;
    Netlist netlist;
    Circuit circuit;
    auto failure = readNetlist(file, name, text);
    if (!failure) {
        auto error = parseBench(text, netlist);
        if (!error) error = buildCircuit(netlist, circuit);
        if (error) failure = Failure{name, error->line, error->reason};
    }
    if (failure) {
        reportFailure(*failure);
        return TwoInputStatus::failed;
    }
    if (!verifyResult) circuit = Circuit{};  // only the whole-netlist proof needs it

    // First pass: every rewritten gate is read back and proved, with or
    // without --verify. A rewrite that fails is the program's fault, and
    // nothing is written. One thread rewrites, another proves what it wrote.
    EquivalenceReport local;
    const NameClashes clashes = findNameClashes(netlist);
    {
        TwoInputRewriter rewriter(netlist, clashes);
        GateProver prover(netlist, clashes);
        RewrittenCircuit rewritten(netlist, circuit);
        std::optional<Failure> wrong;
        ReadBackGate gate;
        const auto proveBlock = [&](RewriteBlock& block) {
            for (const auto& entry : block.entries) {
                if (wrong) return;
                const Statement& s = netlist.statements[entry.statement];
                if (entry.begin == entry.end) {
                    if (verifyResult && s.kind == Statement::Kind::gate &&
                        s.type != GateType::flipFlop) {
                        rewritten.keep(entry.statement);
                    }
                    continue;
                }
                const auto problem = prover.prove(
                    entry.statement,
                    std::string_view(block.text).substr(entry.begin, entry.end - entry.begin),
                    local, verifyResult ? &gate : nullptr);
                if (!problem.empty()) {
                    wrong = Failure{
                        name, s.line,
                        "internal error: the rewrite is wrong, so nothing was written (please "
                        "report this): gate '" +
                            std::string(netlist.nameOf(s.signal)) + "': " + problem};
                    return;
                }
                if (verifyResult) rewritten.add(entry.statement, gate);
            }
        };
        BlockProofs pipeline(proveBlock);
        RewriteBlock block;
        for (std::size_t i = 0; i < netlist.statements.size(); ++i) {
            const std::size_t before = block.text.size();
            std::size_t start = 0;
            rewriter.rewrite(i, block.text, start);
            if (start == std::string::npos) {
                block.text.resize(before);  // only the replacements are proved
                block.entries.push_back({i, 0, 0});
            } else {
                block.entries.push_back({i, start, block.text.size()});
            }
            if (block.text.size() >= kBlockBytes || block.entries.size() >= kBlockStatements) {
                pipeline.hand(std::move(block));
                block = RewriteBlock{};
            }
        }
        pipeline.hand(std::move(block));
        pipeline.finish();
        if (wrong) {
            reportFailure(*wrong);
            return TwoInputStatus::failed;
        }
        for (const auto& warning : rewriter.warnings()) {
            reportNote(name, warning.line, "warning: " + warning.reason);
        }
        if (verifyResult && !verify(name, netlist, circuit, rewritten.finish(), local)) {
            return TwoInputStatus::notProved;
        }
    }

    // Second pass: the same rewrite, streamed out.
    TwoInputRewriter rewriter(netlist, clashes);
    OutputBuffer out(STDOUT_FILENO);
    std::string lines;
    for (std::size_t i = 0; i < netlist.statements.size() && out.error() == 0; ++i) {
        lines.clear();
        std::size_t start = 0;
        rewriter.rewrite(i, lines, start);
        out.append(lines);
    }
    if (!out.flush()) {
        noteStandardOutputFailure(out.error());
        return TwoInputStatus::failed;
    }
    return TwoInputStatus::rewritten;
}
