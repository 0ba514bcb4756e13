#ifndef VELMORA_BENCH_NETLIST_H_
#define VELMORA_BENCH_NETLIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/gate_logic.h"

/// One line of a .bench netlist.
struct Statement {
    enum class Kind { none, input, output, gate };  ///< none: a blank line or a comment

    Kind kind = Kind::none;
    std::uint64_t line = 0;  ///< physical line, from 1
    std::string text;        ///< the line without its line end (LF or CR LF)
    std::string name;        ///< the INPUT or OUTPUT signal, or the gate's output
    GateType type = GateType::buffer;
    std::string typeText;                          ///< the gate type as written
    std::vector<std::string> inputs;               ///< as listed, without surrounding spaces
    std::size_t listStart = 0;                     ///< offset in `text` just after the '('
    std::size_t listEnd = 0;                       ///< offset in `text` of the ')'
    std::size_t commentStart = std::string::npos;  ///< offset of a '#', if any
};

/// Where and why a netlist is not acceptable.
struct NetlistError {
    std::uint64_t line = 0;
    std::string reason;
};

/// Splits .bench text into statements: INPUT(name), OUTPUT(name),
/// name = TYPE(in1, in2, ...), with '#' comments, blank lines, spaces or tabs
/// between tokens, LF or CR LF line ends, and keywords and gate types in any
/// letter case. Returns the first line that is not a statement.
std::optional<NetlistError> parseBench(std::string_view text, std::vector<Statement>& statements);

/// A netlist's signals and gates by number, ready to simulate.
struct Circuit {
    struct Gate {
        GateType type;
        std::uint32_t output;
        std::vector<std::uint32_t> inputs;
    };
    std::vector<std::string> names;  ///< signal number to name
    std::unordered_map<std::string, std::uint32_t> numbers;
    std::vector<Gate> gates;  ///< combinational gates, each after every gate that feeds it
    std::vector<std::uint32_t> sources;  ///< primary inputs, then flip-flop outputs, in file order
    std::vector<std::uint32_t> sinks;    ///< OUTPUT signals, then flip-flop inputs, in file order
    std::size_t primaryOutputs = 0;      ///< how many of `sinks` are OUTPUT signals
};

/// Checks that every signal is defined once and every use is defined, and
/// that no loop runs through combinational gates alone; fills `circuit`.
std::optional<NetlistError> buildCircuit(const std::vector<Statement>& statements,
                                         Circuit& circuit);

#endif  // VELMORA_BENCH_NETLIST_H_
