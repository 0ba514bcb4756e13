/*
 * Translates between gate type names and GateType values, in both directions.
 */
#include "netlist/gate_logic.h"

#include <cctype>
#include <string>

std::optional<GateType> gateTypeNamed(std::string_view name) {
    std::string upper(name);
    // toupper is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr struct {
        std::string_view name;
        GateType type;
    } kTypes[] = {{"AND", GateType::andGate}, {"NAND", GateType::nandGate},
                  {"OR", GateType::orGate},   {"NOR", GateType::norGate},
                  {"XOR", GateType::xorGate}, {"XNOR", GateType::xnorGate},
                  {"NOT", GateType::notGate}, {"BUF", GateType::buffer},
                  {"BUFF", GateType::buffer}, {"DFF", GateType::flipFlop}};
    // Two names lead to the buffer type, so a round trip need not restore the text: "buff" is read
    // as a buffer, and nameOf gives "BUF" for it.
    for (const auto& entry : kTypes) {
        if (entry.name == upper) return entry.type;
    }
    return std::nullopt;
}

std::string_view nameOf(GateType type) {
    switch (type) {
        case GateType::andGate:
            return "AND";
        case GateType::nandGate:
            return "NAND";
        case GateType::orGate:
            return "OR";
        case GateType::norGate:
            return "NOR";
        case GateType::xorGate:
            return "XOR";
        case GateType::xnorGate:
            return "XNOR";
        case GateType::notGate:
            return "NOT";
        case GateType::buffer:
            return "BUF";
        case GateType::flipFlop:
            return "DFF";
    }
    // Reached only by a value that is none of the enumerators, as each of those returns above.
    return "?";
}
