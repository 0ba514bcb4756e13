#ifndef VELMORA_GATE_LOGIC_H_
#define VELMORA_GATE_LOGIC_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

/// The gate types of the .bench format.
enum class GateType {
    andGate,
    nandGate,
    orGate,
    norGate,
    xorGate,
    xnorGate,
    notGate,
    buffer,
    flipFlop
};

/// The type named `name` in any letter case (AND, NAND, OR, NOR, XOR, XNOR,
/// NOT, BUF, BUFF, DFF); nothing for any other name.
std::optional<GateType> gateTypeNamed(std::string_view name);

/// The upper-case name of `type` ("BUF" for a buffer).
std::string_view nameOf(GateType type);

/// The associative type a gate of `type` computes before any inversion:
/// AND for AND and NAND, OR for OR and NOR, XOR for XOR and XNOR; the type
/// itself for the others. A tree of it over the inputs, inverted at the root
/// where `type` is, computes the gate.
inline GateType associativeBaseOf(GateType type) {
    switch (type) {
        case GateType::nandGate:
            return GateType::andGate;
        case GateType::norGate:
            return GateType::orGate;
        case GateType::xnorGate:
            return GateType::xorGate;
        default:
            return type;
    }
}

/// True for the types that take exactly one input.
inline bool takesOneInput(GateType type) {
    return type == GateType::notGate || type == GateType::buffer || type == GateType::flipFlop;
}

/// The gate's output on 64 patterns at once, one per bit, given its inputs'
/// values. A flip-flop passes its input through, as in one clock step.
inline std::uint64_t evaluateGate(GateType type, const std::uint64_t* inputs, std::size_t count) {
    std::uint64_t value = count > 0 ? inputs[0] : 0;
    switch (type) {
        case GateType::andGate:
        case GateType::nandGate:
            for (std::size_t i = 1; i < count; ++i) value &= inputs[i];
            break;
        case GateType::orGate:
        case GateType::norGate:
            for (std::size_t i = 1; i < count; ++i) value |= inputs[i];
            break;
        case GateType::xorGate:
        case GateType::xnorGate:
            for (std::size_t i = 1; i < count; ++i) value ^= inputs[i];
            break;
        case GateType::notGate:
            return ~value;
        case GateType::buffer:
        case GateType::flipFlop:
            return value;
    }
    const bool inverted =
        type == GateType::nandGate || type == GateType::norGate || type == GateType::xnorGate;
    return inverted ? ~value : value;
}

#endif  // VELMORA_GATE_LOGIC_H_
