/*
 * Turns each wide gate of a parsed netlist into two-input gates and copies every other statement
 * through. A scan of the signal names first marks where generated names could collide; the
 * rewriter then takes one statement at a time, loads its input names, settles its new names and
 * writes either the fixed three- or four-input pattern or a balanced tree. Input names and suffix
 * belong to the gate in hand, while the names given and the warnings build up over the run. The
 * names chosen can therefore depend on earlier statements, so two runs give the same text only
 * when each starts with a fresh rewriter and visits the statements in the same order.
 */
#include "netlist/two_input_rewrite.h"

#include <sstream>

#include "netlist/trans_multi_to_two.h"

namespace {

// "A" to "Z", then "AA", "AB" and so on.
void appendLetters(std::size_t index, std::string& out) {
    char text[16];
    std::size_t length = 0;
    // There is no zero digit, hence the `index - 1` at each step. Letters come out last first and
    // are reversed below: index 27 becomes 28, gives 'B', then 1, which gives 'A', so "AB". A
    // 64-bit index needs at most 14 letters, which `text` holds.
    for (++index; index > 0; index = (index - 1) / 26) {
        text[length++] = static_cast<char>('A' + (index - 1) % 26);
    }
    while (length > 0) out += text[--length];
}

bool replaced(const Statement& s) {
    return s.kind == Statement::Kind::gate && s.inputCount > 2;
}

// Asked only of gates that `replaced` accepts, so the count here is three or four.
bool takesTheRule(const Statement& s) {
    return s.ruleType && s.inputCount <= 4;
}

// How many new signals a replaced gate needs.
std::size_t newSignalsOf(const Statement& s) {
    // A tree over n inputs has n - 1 gates and its root bears the output's own name, leaving n -
    // 2. The rule adds one inverter, so it needs one more: for three inputs, two new names against
    // the tree's one.
    return takesTheRule(s) ? s.inputCount - 1 : s.inputCount - 2;
}

}  // namespace

NameClashes findNameClashes(const Netlist& netlist) {
    constexpr std::size_t kNoGate = ~std::size_t{0};
    std::vector<std::size_t> statementOf(netlist.signals.size(), kNoGate);  // of a gate output
    for (std::size_t i = 0; i < netlist.statements.size(); ++i) {
        const Statement& s = netlist.statements[i];
        if (s.kind == Statement::Kind::gate) statementOf[s.signal] = i;
    }
    NameClashes clashes{std::vector<bool>(netlist.signals.size(), false),
                        std::vector<bool>(netlist.statements.size(), false)};
    for (std::uint32_t signal = 0; signal < netlist.signals.size(); ++signal) {
        const std::string_view name = netlist.nameOf(signal);
        // Starts at 1 so that the prefix is never empty, and tries every occurrence: "aTEMPATEMPB"
        // is checked against both "a" and "aTEMPA".
        for (auto at = name.find("TEMP", 1); at != std::string_view::npos;
             at = name.find("TEMP", at + 1)) {
            const std::uint32_t prefix = netlist.signals.find(name.substr(0, at));
            if (prefix == SignalTable::kAbsent) continue;
            clashes.withSignals[prefix] = true;
            // Both gates are marked, since whichever is rewritten first must leave its names for
            // the other to see.
            if (statementOf[signal] != kNoGate && statementOf[prefix] != kNoGate) {
                clashes.betweenGates[statementOf[signal]] = true;
                clashes.betweenGates[statementOf[prefix]] = true;
            }
        }
    }
    return clashes;
}

// Both arguments are kept by reference, so they must outlive the rewriter.
TwoInputRewriter::TwoInputRewriter(const Netlist& netlist, const NameClashes& clashes)
    : netlist_(netlist), clashes_(clashes) {}

// Reads `suffix_`, so for a gate's final names it must run after `chooseNames`. Output "y", index
// 1 and suffix "_2" give "yTEMPB_2".
std::string TwoInputRewriter::newName(std::size_t statement, std::size_t index) const {
    std::string name(netlist_.nameOf(netlist_.statements[statement].signal));
    name += "TEMP";
    appendLetters(index, name);
    name += suffix_;
    return name;
}

// The rule's names, or, if one is taken, the first "_N" variant that is
// wholly free.
void TwoInputRewriter::chooseNames(std::size_t statement, std::size_t count) {
    suffix_.clear();
    // With neither mark set no clash is possible, so the usual gate costs no lookups and keeps the
    // empty suffix.
    if (!clashes_.withSignals[netlist_.statements[statement].signal] &&
        !clashes_.betweenGates[statement]) {
        return;
    }
    std::string taken;  // the first of the rule's names that is not free
    // Variant 0 is the plain names, then come "_1", "_2" and so on. One taken name rejects the
    // whole variant, so that all of a gate's new names share one suffix.
    for (std::size_t variant = 0;; ++variant) {
        suffix_ = variant == 0 ? std::string() : '_' + std::to_string(variant);
        bool free = true;
        for (std::size_t i = 0; i < count && free; ++i) {
            const std::string name = newName(statement, i);
            free = netlist_.signals.find(name) == SignalTable::kAbsent && given_.count(name) == 0;
            if (!free && variant == 0) taken = name;
        }
        if (free) break;
    }
    // Recorded only once the variant is settled. Rewriting such a gate twice with the same
    // rewriter would find its own names taken and move it to another suffix.
    if (clashes_.betweenGates[statement]) {
        for (std::size_t i = 0; i < count; ++i) given_.insert(newName(statement, i));
    }
    // `taken` is set only when the plain names failed, so an unsuffixed gate gives no warning.
    if (!taken.empty()) {
        std::string list;
        for (std::size_t i = 0; i < count; ++i)
            list += (i == 0 ? "" : ", ") + newName(statement, i);
        warnings_.push_back(
            {netlist_.statements[statement].line,
             "'" + taken + "' is already a signal: this gate's new signals are named " + list});
    }
}

void TwoInputRewriter::appendInput(const Statement&, std::size_t k, std::string& out) const {
    out += inputNames_[k];
}

// The rule's statements for three or four inputs, with the names chosen.
void TwoInputRewriter::writeRule(const Statement& s, std::string& out) const {
    // The index comes from the address, so `s` must be the element inside the netlist's vector,
    // not a copy. The same holds in `writeTree`.
    const std::size_t index = static_cast<std::size_t>(&s - netlist_.statements.data());
    const std::string_view type = nameOf(s.type);  // the rule's types are written in upper case
    const std::string output(netlist_.nameOf(s.signal));
    // Operands are passed as callables that append to `out` themselves, so an input and a new name
    // can be mixed in one gate.
    const auto gate = [&](const std::string& name, std::string_view gateType, auto&& a, auto&& b) {
        out += name;
        out += " = ";
        out += gateType;
        out += '(';
        a();
        out += ", ";
        b();
        out += ")\n";
    };
    const auto input = [&](std::size_t k) { return [&, k] { appendInput(s, k, out); }; };
    const auto named = [&](const std::string& name) { return [&, name] { out += name; }; };
    const std::string a = newName(index, 0);
    const std::string b = newName(index, 1);
    // For y = NAND(p, q, r): yTEMPA = NAND(p, q), yTEMPB = NOT(yTEMPA), which is p AND q, then y =
    // NAND(yTEMPB, r). Without the NOT the first pair would enter inverted.
    if (s.inputCount == 3) {
        gate(a, type, input(0), input(1));
        out += b + " = NOT(" + a + ")\n";
        gate(output, type, named(b), input(2));
        return;
    }
    const std::string c = newName(index, 2);
    gate(a, type, input(0), input(1));
    gate(b, type, input(2), input(3));
    // The middle gate is the opposite type: for NAND, the NOR of two NANDs is the AND of all four
    // inputs, and the last NOT makes it their NAND. NOR works the same way with the roles swapped.
    gate(c, type == "NOR" ? "NAND" : "NOR", named(a), named(b));
    out += output + " = NOT(" + c + ")\n";
}

// Writes the gates over inputs [begin, end) and returns the new name index
// that carries their result, or the input's own index + a marker for a leaf.
std::size_t TwoInputRewriter::writeTree(const Statement& s, std::size_t begin, std::size_t end,
                                        std::size_t& next, std::string& out) const {
    // The top bit tells an input's index from a new name's index, so `std::size_t` must have 64
    // bits.
    constexpr std::size_t kLeaf = std::size_t{1} << 63;
    if (end - begin == 1) return kLeaf | begin;
    const std::size_t index = static_cast<std::size_t>(&s - netlist_.statements.data());
    // The left half takes the odd input. Five inputs split into 3 and 2: TEMPA joins inputs 0 and
    // 1, TEMPB joins TEMPA and input 2, TEMPC joins inputs 3 and 4, and the root joins TEMPB and
    // TEMPC.
    const std::size_t middle = begin + (end - begin + 1) / 2;
    const std::size_t left = writeTree(s, begin, middle, next, out);
    const std::size_t right = writeTree(s, middle, end, next, out);
    const bool root = begin == 0 && end == s.inputCount;
    // The number is taken after both halves are written, so each new signal is defined above the
    // gate that uses it.
    const std::size_t result = root ? 0 : next++;
    out += root ? std::string(netlist_.nameOf(s.signal)) : newName(index, result);
    out += " = ";
    // Only the root keeps the gate's own type. An inverting type cannot be nested: NAND(NAND(p,
    // q), r) is not NAND(p, q, r).
    out += nameOf(root ? s.type : associativeBaseOf(s.type));
    out += '(';
    const auto operand = [&](std::size_t which) {
        if ((which & kLeaf) != 0) {
            appendInput(s, which & ~kLeaf, out);
        } else {
            out += newName(index, which);
        }
    };
    operand(left);
    out += ", ";
    operand(right);
    out += ")\n";
    return result;
}

void TwoInputRewriter::rewrite(std::size_t index, std::string& out, std::size_t& replacementStart) {
    const Statement& s = netlist_.statements[index];
    replacementStart = std::string::npos;
    if (!replaced(s)) {
        out += netlist_.textOf(s.text);
        out += '\n';
        return;
    }
    if (s.commentStart != Statement::kNoComment) {
        out += netlist_.textOf(s.text).substr(s.commentStart);
        out += '\n';
    }
    // Set after the comment line, so that a caller can cut out the replacement gates alone.
    replacementStart = out.size();
    // The inputs' names as the gate's own line spells them: near at hand,
    // where the table's copies lie anywhere in the text.
    {
        Statement::Kind kind{};
        GateLine line;
        std::uint32_t comment = 0;
        parseLine(netlist_.textOf(s.text), kind, line, comment);
        inputNames_ = std::move(line.inputs);
    }
    // Must come before any writing below, which depends on the suffix chosen here.
    chooseNames(index, newSignalsOf(s));
    // The routine is given the output's name but no suffix, so it serves only the plain names;
    // `writeRule` covers the suffixed ones.
    if (takesTheRule(s) && suffix_.empty()) {
        // The routine gets the list rebuilt from the parsed names, so that its
        // own splitting at commas and spaces sees every input.
        std::string list;
        for (std::size_t k = 0; k < s.inputCount; ++k) {
            if (k != 0) list += ", ";
            appendInput(s, k, list);
        }
        std::ostringstream statements;
        transMultiToTwo(static_cast<std::int32_t>(s.inputCount),
                        std::string(netlist_.nameOf(s.signal)), std::string(nameOf(s.type)),
                        list + ")", statements);
        out += statements.str();
    } else if (takesTheRule(s)) {
        writeRule(s, out);
    } else {
        std::size_t next = 0;
        writeTree(s, 0, s.inputCount, next, out);
    }
}

TwoInputRewrite rewriteToTwoInputs(const Netlist& netlist) {
    TwoInputRewrite rewrite;
    const NameClashes clashes = findNameClashes(netlist);
    TwoInputRewriter rewriter(netlist, clashes);
    for (std::size_t i = 0; i < netlist.statements.size(); ++i) {
        std::size_t start = 0;
        rewriter.rewrite(i, rewrite.text, start);
        // Statements copied unchanged leave `start` at npos and get no entry.
        if (start != std::string::npos) {
            rewrite.replacements.push_back({i, start, rewrite.text.size() - start});
        }
    }
    rewrite.warnings = rewriter.warnings();
    return rewrite;
}
