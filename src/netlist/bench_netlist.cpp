/*
 * Turns .bench text into numbered statements, then into a circuit whose gates stand in an order
 * fit for evaluation. parseBench cuts the text into lines, parseLine splits each into views held
 * in one reused GateLine, and SignalTable trades every name for a number. buildCircuit works on
 * that result: it checks definitions, sorts signals into sources and sinks, and has Circuit::order
 * arrange the gates. Names remain offsets into the text and the circuit's fanin views the
 * netlist's inputs, so both must outlive what is built on them. Throughout, an empty optional
 * means success.
 */
#include "netlist/bench_netlist.h"
#include "support/file_io.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Callers trim first, so a blank found here lies inside the name, as in "a b". A '#' needs no
// test, because parseLine has already cut the line there.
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
    // Taking the last ')' leaves any earlier one inside the brackets, where badName rejects it:
    // "INPUT(a)b)" yields the name "a)b". The test against open catches a ')' that stands only
    // before the '('.
    close = body.rfind(')');
    if (close == std::string_view::npos || close < open) return "missing ')'";
    if (!trim(body.substr(close + 1)).empty()) return "unexpected text after ')'";
    return std::nullopt;
}

std::optional<std::string> parsePort(std::string_view body, Statement::Kind& kind,
                                     std::string_view& name) {
    const auto open = body.find('(');
    // With no '(' open is npos and substr takes the whole body, so the keyword can be cut before
    // open is tested.
    const auto keyword = trim(body.substr(0, open));
    if (open == std::string_view::npos ||
        !(equalIgnoringCase(keyword, "INPUT") || equalIgnoringCase(keyword, "OUTPUT"))) {
        return "not a statement: expected INPUT(name), OUTPUT(name) or name = TYPE(inputs)";
    }
    std::size_t close = 0;
    if (auto error = findClose(body, open, close)) return error;
    name = trim(body.substr(open + 1, close - open - 1));
    if (auto error = badName(name)) return error;
    // Set only after every check has passed, so a rejected line keeps the kind none that parseLine
    // gave it.
    kind = equalIgnoringCase(keyword, "INPUT") ? Statement::Kind::input : Statement::Kind::output;
    return std::nullopt;
}

std::optional<std::string> parseGate(std::string_view body, std::size_t equals, GateLine& gate) {
    gate.name = trim(body.substr(0, equals));
    if (auto error = badName(gate.name)) return error;
    // The search starts at the '=' because a '(' before it belongs to the name and has already
    // failed: "INPUT(a=b)" arrives here with the name "INPUT(a".
    const auto open = body.find('(', equals);
    if (open == std::string_view::npos) return "missing '('";
    gate.typeText = trim(body.substr(equals + 1, open - equals - 1));
    if (gate.typeText.empty()) return "missing gate type";
    const auto type = gateTypeNamed(gate.typeText);
    if (!type) return "unknown gate type '" + std::string(gate.typeText) + "'";
    gate.type = *type;
    std::size_t close = 0;
    if (auto error = findClose(body, open, close)) return error;
    const auto list = body.substr(open + 1, close - open - 1);
    // Tested apart from the loop so that "AND()" is reported as an empty list, while "AND(a,)" is
    // reported as a missing name.
    if (trim(list).empty()) return "empty input list";
    gate.inputs.clear();
    for (std::size_t start = 0;;) {
        const auto comma = list.find(',', start);
        // On the last input comma is npos, and substr clamps the huge count to the end of the
        // list. For "a, b" the first round takes "a" and moves start to 2; the second takes " b",
        // trimmed to "b".
        const auto input = trim(list.substr(start, comma - start));
        if (auto error = badName(input)) return error;
        gate.inputs.push_back(input);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (takesOneInput(*type) && gate.inputs.size() != 1) {
        return std::string(nameOf(*type)) + " takes exactly one input";
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t SignalTable::headOf(std::string_view name) {
    // Starting from zero pads short names with zero bytes, so equal names of up to eight bytes
    // give equal heads; the length in the slot settles the rest.
    std::uint64_t head = 0;
    std::memcpy(&head, name.data(), std::min<std::size_t>(name.size(), 8));
    return head;
}

// Eight bytes at a time: names are short, and a byte loop was a tenth of a
// rewrite's time (measured).
std::uint64_t SignalTable::hash(std::string_view name) {
    // The length goes into the seed because the tail is padded with zeros, and names differing
    // only in trailing zero bytes would otherwise collide. Words are read in the machine's byte
    // order, so hash values are not portable between machines.
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ name.size();
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
        hash ^= hash >> 31;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, name.data() + at, name.size() - at);
    hash = (hash ^ rest) * 0x94D049BB133111EBu;
    // The shifts fold high bits down after each multiplication: the table takes its index from the
    // low bits and its check from the top 16.
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9u;
    return hash ^ (hash >> 32);
}

SignalTable::Slot SignalTable::slotFor(std::string_view name, std::uint64_t hash,
                                       std::uint32_t signal) {
    // Without the cap, a length of 65544 would wrap to 8, and an eight-byte name could then match
    // on its head alone, with no look into the text.
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), kLongName));
    return {signal, static_cast<std::uint16_t>(hash >> 48), length, headOf(name)};
}

void SignalTable::reset(std::string_view text) {
    text_ = text;
    names_.clear();
    // The slot count must be a power of two, since probes wrap with size - 1 as a mask. An empty
    // table has no valid mask, so reset must come before find or intern.
    slots_.assign(1024, Slot{});
}

// Probes linearly from the hash's low bits. Names are never removed singly, so the first free slot
// proves absence, and intern's load limit guarantees that one exists.
std::uint32_t SignalTable::find(std::string_view name) const {
    const std::uint64_t h = hash(name);
    const Slot probe = slotFor(name, h, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = h & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.signal == kAbsent) return kAbsent;
        if (same(slot, probe, name)) return slot.signal;
    }
}

// Numbers are dense, from 0 in order of first appearance, and double as indices into names_. A
// table of 1024 slots grows on the call that finds 768 names, even if the name turns out to be
// known.
std::uint32_t SignalTable::intern(TextRange range) {
    const std::string_view name = text_.substr(range.begin, range.length);
    // Up to 3/4 full: the checks in the slots keep long probes cheap.
    if (4 * (names_.size() + 1) > 3 * slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t h = hash(name);
    const Slot probe = slotFor(name, h, static_cast<std::uint32_t>(names_.size()));
    for (std::size_t at = h & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.signal == kAbsent) {
            names_.push_back(range);
            slot = probe;
            return probe.signal;
        }
        if (same(slot, probe, name)) return slot.signal;
    }
}

void SignalTable::grow() {
    // After the swap, old holds the previous slots and slots_ the doubled, empty array. Signal
    // numbers do not change, as names_ is left alone.
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.signal == kAbsent) continue;
        // A slot keeps only 16 bits of its hash, so the full hash is computed again from the text.
        // The names are already distinct, so finding a free slot is enough.
        std::size_t at = hash(name(slot.signal)) & mask;
        while (slots_[at].signal != kAbsent) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

std::optional<std::string> parseLine(std::string_view line, Statement::Kind& kind, GateLine& gate,
                                     std::uint32_t& commentStart) {
    // The comment is cut off before the search for '=', so "INPUT(a) # x = y" is still read as a
    // port.
    const auto hash = line.find('#');
    commentStart =
        hash == std::string_view::npos ? Statement::kNoComment : static_cast<std::uint32_t>(hash);
    const std::string_view body = line.substr(0, hash);
    kind = Statement::Kind::none;
    if (trim(body).empty()) return std::nullopt;
    const auto equals = body.find('=');
    if (equals == std::string_view::npos) return parsePort(body, kind, gate.name);
    if (auto error = parseGate(body, equals, gate)) return error;
    kind = Statement::Kind::gate;
    return std::nullopt;
}

// A text that is too large leaves the netlist untouched; a bad line leaves it holding the
// statements before that line.
std::optional<NetlistError> parseBench(std::string_view text, Netlist& netlist) {
    // Pieces of the text are kept as 32-bit offsets.
    if (text.size() >= UINT32_MAX) {
        return NetlistError{
            0, "netlist too large (over " + std::to_string(UINT32_MAX - 1) + " bytes)"};
    }
    netlist.text = text;
    netlist.statements.clear();
    netlist.inputs.clear();
    netlist.signals.reset(text);
    // A UTF-8 byte-order mark, as some editors write, is not part of the text.
    std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // Works by pointer subtraction, so part must be a view into text itself, never a copy.
    // Trimming and substr keep that true for every name.
    const auto rangeOf = [&](std::string_view part) {
        return TextRange{static_cast<std::uint32_t>(part.data() - text.data()),
                         static_cast<std::uint32_t>(part.size())};
    };
    // Sized once from a count of line ends and commas: grown by doubling, the
    // two arrays would briefly need half as much again.
    std::size_t lineEnds = 0;
    std::size_t commas = 0;
    // Both counts give upper bounds: CR LF counts twice, and a gate has one input more than its
    // commas, with at most one gate to a line. Neither array therefore reallocates during the
    // parse.
    for (const char c : text) {
        lineEnds += c == '\n' || c == '\r';
        commas += c == ',';
    }
    netlist.statements.reserve(lineEnds + 1);
    netlist.inputs.reserve(commas + lineEnds + 1);
    GateLine gate;
    std::uint32_t line = 0;
    while (start < text.size()) {
        // A line ends at LF, CR LF or a lone CR (old Mac files).
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        Statement s;
        s.line = ++line;
        const std::string_view lineText = text.substr(start, end - start);
        s.text = rangeOf(lineText);
        // For a last line without a line end this becomes size + 1, which also ends the loop. A
        // final line feed adds no empty statement.
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
        if (auto reason = parseLine(lineText, s.kind, gate, s.commentStart)) {
            return NetlistError{s.line, *reason};
        }
        // Uses are numbered as well as definitions, so a name can have a number without being
        // defined; buildCircuit finds those.
        if (s.kind != Statement::Kind::none) s.signal = netlist.signals.intern(rangeOf(gate.name));
        if (s.kind == Statement::Kind::gate) {
            s.type = gate.type;
            s.ruleType = gate.typeText == "NAND" || gate.typeText == "NOR";
            s.firstInput = static_cast<std::uint32_t>(netlist.inputs.size());
            s.inputCount = static_cast<std::uint32_t>(gate.inputs.size());
            for (const auto input : gate.inputs) {
                netlist.inputs.push_back(netlist.signals.intern(rangeOf(input)));
            }
        }
        netlist.statements.push_back(s);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> Circuit::order() {
    constexpr std::uint32_t kNoGate = ~std::uint32_t{0};
    const auto count = static_cast<std::uint32_t>(gates.size());
    // Signals that no combinational gate drives keep kNoGate, and the walk stops at them.
    // Flip-flop outputs are among them, which is why a loop through a flip-flop is accepted.
    std::vector<std::uint32_t> driver(signalCount, kNoGate);
    for (std::uint32_t g = 0; g < count; ++g) driver[gates[g].output] = g;
    // An open gate is on the stack with inputs still to visit; a done gate is already in sequence.
    enum : std::uint8_t { unseen, open, done };
    std::vector<std::uint8_t> state(count, unseen);
    struct Frame {
        std::uint32_t gate;
        std::uint32_t next;  // the input to look at next
    };
    // An explicit stack keeps long gate chains from exhausting the call stack.
    std::vector<Frame> stack;
    sequence.clear();
    sequence.reserve(count);
    for (std::uint32_t root = 0; root < count; ++root) {
        if (state[root] != unseen) continue;
        state[root] = open;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const Gate& gate = gates[top.gate];
            // A gate is appended only once its feeders are. If gate 0 reads the output of gate 1,
            // root 0 pushes 1 first and sequence becomes 1, 0.
            if (top.next == gate.inputCount) {
                state[top.gate] = done;
                sequence.push_back(top.gate);
                stack.pop_back();
                continue;
            }
            // next advances before any push, so the walk resumes at the following input. The push
            // may move the stack's storage, so top must not be used after it.
            const std::uint32_t d = driver[fanin[gate.firstInput + top.next++]];
            if (d == kNoGate || state[d] == done) continue;
            if (state[d] == open) {
                // A gate reached again while open: the stack from it is a loop.
                std::vector<std::uint32_t> cycle;
                // Gate d is open and so certainly on the stack, which ends this search. A gate
                // feeding itself gives a loop of one.
                auto it = stack.end();
                do {
                    --it;
                    cycle.push_back(it->gate);
                } while (it->gate != d);
                sequence.clear();
                return cycle;
            }
            state[d] = open;
            stack.push_back({d, 0});
        }
    }
    return std::nullopt;
}

std::optional<NetlistError> buildCircuit(const Netlist& netlist, Circuit& circuit) {
    const std::uint32_t signals = netlist.signals.size();
    // Holds the defining line, with 0 for undefined, which works because lines count from 1. It is
    // filled in a pass of its own because a signal may be used before the line that defines it.
    std::vector<std::uint32_t> definedAt(signals, 0);
    for (const auto& s : netlist.statements) {
        if (s.kind != Statement::Kind::input && s.kind != Statement::Kind::gate) continue;
        if (definedAt[s.signal] != 0) {
            return NetlistError{s.line, "signal '" + std::string(netlist.nameOf(s.signal)) +
                                            "' defined twice (first at line " +
                                            std::to_string(definedAt[s.signal]) + ")"};
        }
        definedAt[s.signal] = s.line;
    }
    const auto undefined = [&](std::uint32_t signal, std::uint32_t line) {
        return NetlistError{line, "undefined signal '" + std::string(netlist.nameOf(signal)) + "'"};
    };
    circuit = Circuit{};
    circuit.signalCount = signals;
    std::vector<std::uint32_t> flipFlopInputs;
    for (const auto& s : netlist.statements) {
        if (s.kind == Statement::Kind::input) {
            circuit.sources.push_back(s.signal);
        } else if (s.kind == Statement::Kind::output) {
            if (definedAt[s.signal] == 0) return undefined(s.signal, s.line);
            circuit.sinks.push_back(s.signal);
        } else if (s.kind == Statement::Kind::gate) {
            for (const auto input : netlist.inputsOf(s)) {
                if (definedAt[input] == 0) return undefined(input, s.line);
            }
            // A flip-flop is split rather than kept as a gate: its output becomes a source and its
            // input a sink. parseGate rejects empty input lists, so firstInput is a valid index.
            if (s.type == GateType::flipFlop) {
                flipFlopInputs.push_back(netlist.inputs[s.firstInput]);
            } else {
                circuit.gates.push_back({s.type, s.signal, s.firstInput, s.inputCount});
            }
        }
    }
    // A separate pass puts flip-flop outputs after all primary inputs however the file mixes them.
    // They follow the same order as flipFlopInputs, so the k-th flip-flop output pairs with
    // sinks[primaryOutputs + k].
    for (const auto& s : netlist.statements) {
        if (s.kind == Statement::Kind::gate && s.type == GateType::flipFlop)
            circuit.sources.push_back(s.signal);
    }
    // Must be taken before the flip-flop inputs are appended.
    circuit.primaryOutputs = circuit.sinks.size();
    circuit.sinks.insert(circuit.sinks.end(), flipFlopInputs.begin(), flipFlopInputs.end());
    // The gates' firstInput values index this array unchanged. Growing the netlist's inputs later
    // could leave the span dangling.
    circuit.fanin = netlist.inputs;  // shared, not copied

    const auto cycle = circuit.order();
    if (!cycle) return std::nullopt;
    // Report the loop at its first line in the file.
    std::uint32_t first = cycle->front();
    for (const std::uint32_t g : *cycle) {
        if (definedAt[circuit.gates[g].output] < definedAt[circuit.gates[first].output]) first = g;
    }
    return NetlistError{definedAt[circuit.gates[first].output],
                        "combinational loop through '" +
                            std::string(netlist.nameOf(circuit.gates[first].output)) + "'"};
}
