#ifndef VELMORA_NETLIST_TRANS_MULTI_TO_TWO_H_
#define VELMORA_NETLIST_TRANS_MULTI_TO_TWO_H_

#include <cstdint>
#include <iostream>
#include <string>

/// Writes to `out` the two-input statements that replace the gate statement
/// "outputName = gateType(inputList", where `inputList` is the text after the
/// opening parenthesis, closing parenthesis included: the statement itself for
/// two inputs, a chain of two-input gates and inverters for three or four, and
/// `inputCount` empty lines for five or more. Writes nothing for fewer than two
/// inputs, or when `inputList` holds fewer inputs than three or four need.
/// Every line is flushed when it ends.
void transMultiToTwo(std::int32_t inputCount, std::string outputName, std::string gateType,
                     std::string inputList, std::ostream& out = std::cout);

#endif  // VELMORA_NETLIST_TRANS_MULTI_TO_TWO_H_
