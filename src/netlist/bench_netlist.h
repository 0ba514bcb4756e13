#ifndef VELMORA_BENCH_NETLIST_H_
#define VELMORA_BENCH_NETLIST_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "netlist/gate_logic.h"

/// Where and why a netlist is not acceptable.
struct NetlistError {
    std::uint64_t line = 0;
    std::string reason;
};

/// A piece of the netlist's text, by offset: half the size of a view.
struct TextRange {
    std::uint32_t begin = 0;
    std::uint32_t length = 0;
};

/// One line of a .bench netlist, compactly: its signals are numbers, its
/// inputs sit in the netlist's flat array.
struct Statement {
    enum class Kind : std::uint8_t { none, input, output, gate };  ///< none: blank or comment
    static constexpr std::uint32_t kNoComment = ~std::uint32_t{0};

    Kind kind = Kind::none;
    GateType type = GateType::buffer;
    bool ruleType = false;     ///< the type is written exactly NAND or NOR (so nameOf(type))
    std::uint32_t line = 0;    ///< physical line, from 1
    TextRange text;            ///< the line without its line end
    std::uint32_t signal = 0;  ///< the INPUT or OUTPUT signal, or the gate's output
    std::uint32_t firstInput = 0;
    std::uint32_t inputCount = 0;
    std::uint32_t commentStart = kNoComment;  ///< offset in the line of a '#'
};

/// Signal names by number and numbers by name, each name stored once: as a
/// range of the netlist's text.
class SignalTable {
  public:
    static constexpr std::uint32_t kAbsent = ~std::uint32_t{0};

    void reset(std::string_view text);
    /// The number of `name`, which lies at `range` of the text; a new number
    /// for a name not seen before.
    std::uint32_t intern(TextRange range);
    std::uint32_t find(std::string_view name) const;  ///< kAbsent when there is none
    /// The hash the table files `name` under.
    static std::uint64_t hash(std::string_view name);
    std::string_view name(std::uint32_t signal) const {
        return text_.substr(names_[signal].begin, names_[signal].length);
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(names_.size()); }

  private:
    // One slot holds all a probe needs, so that most look-ups touch one cache
    // line: the signal, 16 bits of the hash, the length and the first eight
    // bytes of the name. A name of up to eight bytes is then compared without
    // a look into the text, which lies anywhere.
    struct Slot {
        std::uint32_t signal = kAbsent;
        std::uint16_t check = 0;
        std::uint16_t length = 0;  // capped: longer names are compared in the text
        std::uint64_t head = 0;
    };
    static constexpr std::uint16_t kLongName = 0xFFFF;

    static std::uint64_t headOf(std::string_view name);
    static Slot slotFor(std::string_view name, std::uint64_t hash, std::uint32_t signal);
    bool same(const Slot& slot, const Slot& probe, std::string_view name) const {
        return slot.check == probe.check && slot.length == probe.length &&
               slot.head == probe.head && (name.size() <= 8 || this->name(slot.signal) == name);
    }
    void grow();

    std::string_view text_;
    std::vector<TextRange> names_;
    std::vector<Slot> slots_;
};

/// A parsed netlist; it refers to the text it was parsed from, which must
/// outlive it.
struct Netlist {
    std::string_view text;
    std::vector<Statement> statements;
    std::vector<std::uint32_t> inputs;  ///< every gate's inputs, one after another
    SignalTable signals;

    std::string_view textOf(TextRange range) const {
        return text.substr(range.begin, range.length);
    }
    std::string_view nameOf(std::uint32_t signal) const { return signals.name(signal); }
    std::span<const std::uint32_t> inputsOf(const Statement& s) const {
        return std::span<const std::uint32_t>(inputs).subspan(s.firstInput, s.inputCount);
    }
};

/// One gate statement "name = TYPE(in1, in2, ...)", split into views.
struct GateLine {
    std::string_view name;
    std::string_view typeText;
    GateType type = GateType::buffer;
    std::vector<std::string_view> inputs;
};

/// Reads one line, without its line end: a gate into `gate`, or INPUT and
/// OUTPUT into `kind` and `gate.name`. Returns why it is not a statement.
std::optional<std::string> parseLine(std::string_view line, Statement::Kind& kind, GateLine& gate,
                                     std::uint32_t& commentStart);

/// Splits .bench text into statements: INPUT(name), OUTPUT(name),
/// name = TYPE(in1, in2, ...), with '#' comments, blank lines, spaces or tabs
/// between tokens, LF, CR LF or CR line ends, a UTF-8 byte-order mark at the
/// start, and keywords and gate types in any letter case. Returns the first
/// line that is not a statement, or, for a text of 4 GiB or more (kept by
/// 32-bit offsets), an error at line 0.
std::optional<NetlistError> parseBench(std::string_view text, Netlist& netlist);

/// A netlist's gates by number, ready to simulate.
struct Circuit {
    struct Gate {
        GateType type;
        std::uint32_t output;
        std::uint32_t firstInput;  ///< into `fanin`
        std::uint32_t inputCount;
    };
    std::uint32_t signalCount = 0;
    std::vector<Gate> gates;               ///< combinational gates, in file order
    std::span<const std::uint32_t> fanin;  ///< their inputs: the netlist's, or `ownFanin`
    std::vector<std::uint32_t> ownFanin;
    std::vector<std::uint32_t> sequence;  ///< gates to evaluate, each after those that feed it
    std::vector<std::uint32_t> sources;   ///< primary inputs, then flip-flop outputs, in file order
    std::vector<std::uint32_t> sinks;     ///< OUTPUT signals, then flip-flop inputs, in file order
    std::size_t primaryOutputs = 0;       ///< how many of `sinks` are OUTPUT signals

    /// Fills `sequence` by a depth-first walk from each gate to the gates that
    /// feed it; when a loop prevents that, returns the gates of one loop.
    std::optional<std::vector<std::uint32_t>> order();
};

/// Checks that every signal is defined once and every use is defined, and
/// that no loop runs through combinational gates alone; fills `circuit`.
std::optional<NetlistError> buildCircuit(const Netlist& netlist, Circuit& circuit);

#endif  // VELMORA_BENCH_NETLIST_H_
