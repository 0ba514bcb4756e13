// Feeds arbitrary bytes to the converter as a net file and compares its tree
// text, and its success or failure, with a small model written the plain way:
// one line at a time, get_word by value, atof. The checker reads the same
// bytes: it must not crash, and a file it calls clean must convert.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "check/net_checker.h"
#include "memory_file.h"
#include "net/first_word.h"
#include "net/get_word.h"
#include "net/line_reader.h"
#include "support/output_buffer.h"
#include "tree/net_to_tree.h"
#include "tree/parallel_conversion.h"

namespace {

const std::string kNetPath = "fuzz.net";

struct Outcome {
    std::string tree;
    bool ok = true;
    std::uint64_t failedLine = 0;
};

std::optional<std::int32_t> modelCoordinate(const std::string& word) {
    const double scaled = std::atof(word.c_str()) * 10000.0;
    if (std::isnan(scaled) || scaled <= -2147483649.0 || scaled >= 2147483648.0)
        return std::nullopt;
    return static_cast<std::int32_t>(scaled);
}

Outcome model(const std::string& net) {
    Outcome outcome;
    outcome.tree = "Circuit\tfuzz\n#\tpinID\ttype\tx\ty\tparentID\n\n";
    std::int32_t pins = 1;
    std::int32_t source = 0;
    std::uint64_t lineNumber = 0;
    // A byte-order mark at the start is skipped; a line ends at a line feed
    // (a carriage return before it dropped) or at a carriage return alone.
    const std::size_t first = net.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (std::size_t start = first; start < net.size();) {
        std::size_t end = start;
        while (end < net.size() && net[end] != '\n' &&
               !(net[end] == '\r' && end + 1 < net.size() && net[end + 1] != '\n')) {
            ++end;
        }
        std::string line = net.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto words = get_word(line, ' ');
        if (words.empty()) continue;
        const auto wordAt = [&](std::size_t i) {
            return i < words.size() ? words[i] : std::string();
        };
        const Keyword keyword = keywordOf(words[0]);
        if (keyword == Keyword::net) {
            outcome.tree += "TREE\t" + wordAt(1) + "\n";
        } else if (keyword == Keyword::endnet) {
            outcome.tree += "ENDTREE \t\n\n";
        } else if (keyword == Keyword::source || keyword == Keyword::sink) {
            const auto x = modelCoordinate(wordAt(2));
            const auto y = modelCoordinate(wordAt(3));
            if (!x || !y) return {outcome.tree, false, lineNumber};
            const bool isSource = keyword == Keyword::source;
            const std::int32_t number = pins++;
            const std::int32_t parent = isSource ? 0 : source;
            if (isSource) source = number;
            outcome.tree += "Pin\t" + std::to_string(number) +
                            (isSource ? "\tsource\t" : "\tsink\t") + std::to_string(*x) + "\t" +
                            std::to_string(*y) + "\t" + std::to_string(parent) + "\n";
        }
    }
    return outcome;
}

// No word of `net` can reach this limit, so the model needs none, and the
// reader's buffers stay as small as the input.
std::size_t wordLimitFor(const std::string& net) {
    return net.size() + 1;
}

Outcome converter(const std::string& net, std::size_t blockSize) {
    const int in = memoryFileWith(net);
    const int out = ::memfd_create("tree", 0);
    if (out < 0) std::abort();
    PinCounters counters;
    LineReader reader(in, blockSize, wordLimitFor(net));
    OutputBuffer tree(out, 256);
    const auto failure = convertNetToTree(reader, kNetPath, "fuzz", tree, counters);
    if (!tree.flush()) std::abort();
    Outcome outcome{readAll(out), !failure, failure ? failure->line : 0};
    ::close(in);
    ::close(out);
    return outcome;
}

// The same on two threads, in chunks of about `blockSize` bytes.
Outcome parallelConverter(const std::string& net, std::size_t blockSize) {
    const int in = memoryFileWith(net);
    const int out = ::memfd_create("tree", 0);
    if (out < 0) std::abort();
    PinCounters counters;
    const auto failure =
        convertInParallel(in, kNetPath, "fuzz", {out, "fuzz.tre"}, counters, 2, blockSize);
    if (failure && failure->file == "fuzz.tre") std::abort();  // a write failed
    Outcome outcome{readAll(out), !failure, failure ? failure->line : 0};
    ::close(in);
    ::close(out);
    return outcome;
}

// The checker's findings on `net`, or -1 when it could not read it.
long checkerFindings(const std::string& net, std::size_t blockSize) {
    const int in = memoryFileWith(net);
    LineReader reader(in, blockSize, wordLimitFor(net));
    std::uint64_t lastLine = 0;
    const auto result = checkNetFile(reader, kNetPath, [&](const Finding& finding) {
        // File order; the one finding about the whole file (no NET record,
        // line 0) comes last.
        if (lastLine == UINT64_MAX) std::abort();
        if (finding.fault == Fault::noNetRecord) {
            lastLine = UINT64_MAX;
        } else {
            if (finding.line < lastLine || finding.line == 0) std::abort();
            lastLine = finding.line;
        }
        if (messageOf(finding).empty()) std::abort();
    });
    ::close(in);
    return result.failure ? -1 : static_cast<long>(result.findings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks a small block size, so lines straddle block edges.
    const std::size_t blockSize = 1 + data[0] % 64;
    const std::string net(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A NUL byte makes the file binary: refused by every reader, never converted.
    if (net.find('\0') != std::string::npos) {
        if (converter(net, blockSize).ok || parallelConverter(net, blockSize).ok) std::abort();
        if (checkerFindings(net, blockSize) != -1) std::abort();
        return 0;
    }
    const Outcome expected = model(net);
    const Outcome actual = converter(net, blockSize);
    if (actual.ok != expected.ok || actual.failedLine != expected.failedLine) std::abort();
    // After a failure too: the text written up to the failing line must agree.
    if (actual.tree != expected.tree) std::abort();
    // On two threads the text after a failure is not written, so only a
    // success is compared whole.
    const Outcome parallel = parallelConverter(net, blockSize);
    if (parallel.ok != expected.ok || parallel.failedLine != expected.failedLine) std::abort();
    if (parallel.ok && parallel.tree != expected.tree) std::abort();
    if (checkerFindings(net, blockSize) == 0 && !actual.ok) std::abort();
    return 0;
}
