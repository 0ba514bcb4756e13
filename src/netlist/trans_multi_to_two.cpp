/*
 * Writes the lines that stand in for one gate statement, choosing their form by the input count.
 * The input text still carries its closing parenthesis, so a line that ends in the last input adds
 * none of its own.
 */
#include "netlist/trans_multi_to_two.h"

#include "net/get_word.h"

namespace {

// Every statement is flushed when it ends, as on a terminal.
void writeLine(std::ostream& out, const std::string& text) {
    out << text << '\n' << std::flush;
}

// Five or more inputs: the empty lines go out in blocks, so a huge count needs
// no list of that size.
void writeEmptyLines(std::ostream& out, std::int32_t count) {
    static const std::string block(4096, '\n');
    // A count of 5000 goes out as 4096 and then 904 line ends; zero or less writes none.
    for (std::int32_t left = count; left > 0;) {
        const auto now = static_cast<std::size_t>(left) < block.size()
                             ? left
                             : static_cast<std::int32_t>(block.size());
        out.write(block.data(), now);
        left -= now;
    }
    out.flush();
}

}  // namespace

void transMultiToTwo(std::int32_t inputCount, std::string outputName, std::string gateType,
                     std::string inputList, std::ostream& out) {
    const std::string tempA = outputName + "TEMPA";
    const std::string tempB = outputName + "TEMPB";
    const std::string tempC = outputName + "TEMPC";
    // Joins the two halves of a four-input gate. For NAND with inputs 1, 1, 1, 0 the halves give 0
    // and 1, NOR makes 0 of them, and the final NOT gives 1, as NAND does.
    const std::string complementType = gateType == "NOR" ? "NAND" : "NOR";

    if (inputCount == 2) {
        writeLine(out, outputName + " = " + gateType + "(" + inputList);
    } else if (inputCount == 3) {
        const auto inputs = get_word(inputList, ',');
        // The size is checked before the first write, so a short list leaves no partial output.
        if (inputs.size() < 3) return;
        writeLine(out, tempA + " = " + gateType + "(" + inputs[0] + "," + inputs[1] + ")");
        writeLine(out, tempB + " = NOT(" + tempA + ")");
        writeLine(out, outputName + " = " + gateType + "(" + tempB + "," + inputs[2]);
    } else if (inputCount == 4) {
        const auto inputs = get_word(inputList, ',');
        if (inputs.size() < 4) return;
        // Keeps only the first piece of the third input when split at spaces.
        const auto third = get_word(inputs[2], ' ');
        if (third.empty()) return;
        writeLine(out, tempA + " = " + gateType + "(" + inputs[0] + "," + inputs[1] + ")");
        writeLine(out, tempB + " = " + gateType + "(" + third[0] + "," + inputs[3]);
        writeLine(out, tempC + " = " + complementType + "(" + tempA + ", " + tempB + ")");
        writeLine(out, outputName + " = NOT(" + tempC + ")");
    } else if (inputCount >= 5) {
        writeEmptyLines(out, inputCount);
    }
}
