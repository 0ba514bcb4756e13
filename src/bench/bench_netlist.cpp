/*
 * Turns .bench text into statements, then statements into a numbered circuit whose gates can be
 * evaluated front to back. parseBench cuts the text into lines and hands each to parseStatement,
 * which picks parsePort or parseGate; the first bad line ends the run. buildCircuit then works in
 * passes: it numbers the definitions, resolves uses against those numbers, splits each flip-flop
 * into a source and a sink, and orders the remaining gates by dependency. Errors travel as
 * optional values, where an empty one means success, and output arguments may be partly filled
 * when an error comes back.
 */
#include "bench/bench_netlist.h"

#include <algorithm>
#include <cctype>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the same storage, so the caller must keep the text alive.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// `upper` must already be in capitals, since only `text` is converted.
bool equalsUpper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters: toupper is undefined for the negative values a plain char may hold
        // outside ASCII.
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
    }
    return true;
}

// An empty result means the name is usable. '#' needs no test because parseStatement cuts comments
// off first.
std::optional<std::string> badName(std::string_view name) {
    if (name.empty()) return "missing signal name";
    for (char c : name) {
        if (isBlank(c) || c == '(' || c == ')' || c == ',' || c == '=' || c == '\r')
            return "bad signal name '" + std::string(name) + "'";
    }
    return std::nullopt;
}

// Finds the parenthesised part of `body` from `open`: the closing parenthesis,
// with nothing but blanks after it.
std::optional<std::string> findClose(std::string_view body, std::size_t open, std::size_t& close) {
    // Searching from the end makes "INPUT(a)(b)" yield the name "a)(b", which badName then
    // rejects.
    close = body.rfind(')');
    if (close == std::string_view::npos || close < open) return "missing ')'";
    if (!trim(body.substr(close + 1)).empty()) return "unexpected text after ')'";
    return std::nullopt;
}

std::optional<std::string> parsePort(std::string_view body, Statement& s) {
    const auto open = body.find('(');
    const auto keyword = trim(body.substr(0, open));
    if (open == std::string_view::npos ||
        !(equalsUpper(keyword, "INPUT") || equalsUpper(keyword, "OUTPUT"))) {
        return "not a statement: expected INPUT(name), OUTPUT(name) or name = TYPE(inputs)";
    }
    std::size_t close = 0;
    if (auto error = findClose(body, open, close)) return error;
    const auto name = trim(body.substr(open + 1, close - open - 1));
    if (auto error = badName(name)) return error;
    s.kind = equalsUpper(keyword, "INPUT") ? Statement::Kind::input : Statement::Kind::output;
    s.name = name;
    return std::nullopt;
}

// `inputs` fills while the list is read; the other fields are set only once all checks have
// passed.
std::optional<std::string> parseGate(std::string_view body, std::size_t equals, Statement& s) {
    const auto name = trim(body.substr(0, equals));
    if (auto error = badName(name)) return error;
    const auto open = body.find('(', equals);
    if (open == std::string_view::npos) return "missing '('";
    const auto typeText = trim(body.substr(equals + 1, open - equals - 1));
    if (typeText.empty()) return "missing gate type";
    const auto type = gateTypeNamed(typeText);
    if (!type) return "unknown gate type '" + std::string(typeText) + "'";
    std::size_t close = 0;
    if (auto error = findClose(body, open, close)) return error;
    const auto list = body.substr(open + 1, close - open - 1);
    // "AND()" gets its own message here; an empty entry as in "AND(a,,b)" is caught by badName in
    // the loop.
    if (trim(list).empty()) return "empty input list";
    for (std::size_t start = 0;;) {
        const auto comma = list.find(',', start);
        // For the last input `comma` is npos, and substr clamps the oversized length to the end of
        // the list.
        const auto input = trim(list.substr(start, comma - start));
        if (auto error = badName(input)) return error;
        s.inputs.emplace_back(input);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (takesOneInput(*type) && s.inputs.size() != 1) {
        return std::string(nameOf(*type)) + " takes exactly one input";
    }
    s.kind = Statement::Kind::gate;
    s.name = name;
    s.type = *type;
    s.typeText = typeText;
    // `body` begins at offset 0 of s.text, so these offsets hold in both. In "z = AND(a, b)"
    // listStart is 8 and listEnd is 12.
    s.listStart = open + 1;
    s.listEnd = close;
    return std::nullopt;
}

std::optional<std::string> parseStatement(Statement& s) {
    s.commentStart = s.text.find('#');
    const std::string_view body = std::string_view(s.text).substr(0, s.commentStart);
    if (trim(body).empty()) return std::nullopt;
    const auto equals = body.find('=');
    return equals == std::string_view::npos ? parsePort(body, s) : parseGate(body, equals, s);
}

}  // namespace

std::optional<NetlistError> parseBench(std::string_view text, std::vector<Statement>& statements) {
    // A UTF-8 byte-order mark, as some editors write, is not part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::uint64_t line = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A line ends at LF, CR LF or a lone CR (old Mac files).
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        Statement s;
        s.line = ++line;
        // The text must be stored before parsing, because the parser takes its views from s.text.
        s.text = text.substr(start, end - start);
        // On an unterminated last line this steps past the end and stops the loop. A final line
        // end adds no empty statement.
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
        if (auto reason = parseStatement(s)) return NetlistError{s.line, *reason};
        // Blank and comment lines are stored too, which keeps one entry per physical line.
        statements.push_back(std::move(s));
    }
    return std::nullopt;
}

namespace {

// Numbers every defined signal; a second definition is an error.
std::optional<NetlistError> numberSignals(const std::vector<Statement>& statements,
                                          Circuit& circuit, std::vector<std::uint64_t>& definedAt) {
    for (const auto& s : statements) {
        if (s.kind != Statement::Kind::input && s.kind != Statement::Kind::gate) continue;
        // The next free number is the current length of `names`, so names[number] is the reverse
        // lookup. OUTPUT lines are skipped above because they use a signal and do not define it.
        const auto [it, fresh] =
            circuit.numbers.emplace(s.name, static_cast<std::uint32_t>(circuit.names.size()));
        if (!fresh) {
            // On a duplicate, `it` points at the first definition, whose number indexes
            // `definedAt`. That match needs a circuit that was empty at the start.
            return NetlistError{s.line, "signal '" + s.name + "' defined twice (first at line " +
                                            std::to_string(definedAt[it->second]) + ")"};
        }
        circuit.names.push_back(s.name);
        definedAt.push_back(s.line);
    }
    return std::nullopt;
}

std::optional<NetlistError> numberOf(const Circuit& circuit, const std::string& name,
                                     std::uint64_t line, std::uint32_t& number) {
    const auto it = circuit.numbers.find(name);
    if (it == circuit.numbers.end()) return NetlistError{line, "undefined signal '" + name + "'"};
    number = it->second;
    return std::nullopt;
}

}  // namespace

std::optional<NetlistError> buildCircuit(const std::vector<Statement>& statements,
                                         Circuit& circuit) {
    std::vector<std::uint64_t> definedAt;
    // All definitions are numbered before any use is looked up, so a line may name a signal
    // defined further down.
    if (auto error = numberSignals(statements, circuit, definedAt)) return error;

    std::vector<Circuit::Gate> gates;  // combinational, in file order
    std::vector<std::uint64_t> gateLines;
    std::vector<std::uint32_t> flipFlopInputs;
    for (const auto& s : statements) {
        std::uint32_t number = 0;
        if (s.kind == Statement::Kind::input) {
            circuit.sources.push_back(circuit.numbers.at(s.name));
        } else if (s.kind == Statement::Kind::output) {
            if (auto error = numberOf(circuit, s.name, s.line, number)) return error;
            circuit.sinks.push_back(number);
        } else if (s.kind == Statement::Kind::gate) {
            Circuit::Gate gate{s.type, circuit.numbers.at(s.name), {}};
            for (const auto& input : s.inputs) {
                if (auto error = numberOf(circuit, input, s.line, number)) return error;
                gate.inputs.push_back(number);
            }
            // A flip-flop is left out of the gate list, so a feedback path through one does not
            // count as a combinational loop.
            if (s.type == GateType::flipFlop) {
                flipFlopInputs.push_back(gate.inputs[0]);
            } else {
                gates.push_back(std::move(gate));
                gateLines.push_back(s.line);
            }
        }
    }
    // A separate pass puts flip-flop outputs behind all primary inputs, even when an INPUT line
    // follows a flip-flop. Both flip-flop lists keep file order, so their entries pair up.
    for (const auto& s : statements) {
        if (s.kind == Statement::Kind::gate && s.type == GateType::flipFlop)
            circuit.sources.push_back(circuit.numbers.at(s.name));
    }
    // Must be taken before the flip-flop inputs are appended.
    circuit.primaryOutputs = circuit.sinks.size();
    circuit.sinks.insert(circuit.sinks.end(), flipFlopInputs.begin(), flipFlopInputs.end());

    // Order the gates so that each comes after those that feed it (Kahn);
    // what cannot be ordered lies on or behind a loop.
    constexpr std::uint32_t kNoGate = ~std::uint32_t{0};
    // Primary inputs and flip-flop outputs keep kNoGate: they are known from the start and hold no
    // gate back.
    std::vector<std::uint32_t> driver(circuit.names.size(), kNoGate);
    for (std::uint32_t g = 0; g < gates.size(); ++g) driver[gates[g].output] = g;
    std::vector<std::uint32_t> waiting(gates.size(), 0);
    std::vector<std::vector<std::uint32_t>> fanout(gates.size());
    for (std::uint32_t g = 0; g < gates.size(); ++g) {
        for (const auto input : gates[g].inputs) {
            if (driver[input] == kNoGate) continue;
            // A gate that lists one signal twice waits twice and appears twice in the fanout, so
            // the count still reaches zero.
            ++waiting[g];
            fanout[driver[input]].push_back(g);
        }
    }
    std::vector<std::uint32_t> ready;
    for (std::uint32_t g = 0; g < gates.size(); ++g) {
        if (waiting[g] == 0) ready.push_back(g);
    }
    std::vector<std::uint32_t> order;
    while (!ready.empty()) {
        const auto g = ready.back();
        ready.pop_back();
        order.push_back(g);
        for (const auto next : fanout[g]) {
            if (--waiting[next] == 0) ready.push_back(next);
        }
    }
    if (order.size() != gates.size()) {
        // Walk back through unordered inputs until a gate repeats: it is on a loop.
        std::uint32_t g = 0;
        while (waiting[g] == 0) ++g;
        std::vector<bool> seen(gates.size(), false);
        // A gate with a nonzero count has at least one input from another such gate, so the walk
        // never gets stuck and must repeat.
        while (!seen[g]) {
            seen[g] = true;
            for (const auto input : gates[g].inputs) {
                if (driver[input] != kNoGate && waiting[driver[input]] != 0) {
                    g = driver[input];
                    break;
                }
            }
        }
        // Report the loop at its first line in the file.
        std::uint32_t first = g;
        // Taking the first unordered input, as the walk above did, is what leads back to `g`.
        for (std::uint32_t at = g;;) {
            for (const auto input : gates[at].inputs) {
                if (driver[input] != kNoGate && waiting[driver[input]] != 0) {
                    at = driver[input];
                    break;
                }
            }
            if (gateLines[at] < gateLines[first]) first = at;
            if (at == g) break;
        }
        return NetlistError{gateLines[first], "combinational loop through '" +
                                                  circuit.names[gates[first].output] + "'"};
    }
    // Gates are moved only now, since the error path still reads them; `order` holds each index
    // once.
    for (const auto g : order) circuit.gates.push_back(std::move(gates[g]));
    return std::nullopt;
}
