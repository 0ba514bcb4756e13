#ifndef VELMORA_VELMORA_H_
#define VELMORA_VELMORA_H_

#include <cstdint>
#include <iostream>
#include <string>

/// The number the next pin receives; 1 when the process starts, never reset.
extern std::int32_t pinCount;
/// The number of the most recent source pin; 0 until the first one.
extern std::int32_t sourcePin;

enum class ConversionStatus {
    converted,       ///< the tree file was replaced
    netFileMissing,  ///< "no file : <path>" was written to standard output
    failed,          ///< a diagnostic was written to standard error
};

/// Converts ./DATA/<circuitName>/<circuitName>.net into the tree file beside
/// it, <circuitName>.tre, which is replaced whole or left as it was. `jobs`
/// threads convert (0: one per core); the tree is the same for every number.
ConversionStatus transNonInvToInv(std::string circuitName, unsigned jobs = 0);

/// Writes to `out` the two-input statements that replace the gate statement
/// "outputName = gateType(inputList", where `inputList` is the text after the
/// opening parenthesis, closing parenthesis included: the statement itself for
/// two inputs, a chain of two-input gates and inverters for three or four, and
/// `inputCount` empty lines for five or more. Writes nothing for fewer than two
/// inputs, or when `inputList` holds fewer inputs than three or four need.
/// Every line is flushed when it ends.
void transMultiToTwo(std::int32_t inputCount, std::string outputName, std::string gateType,
                     std::string inputList, std::ostream& out = std::cout);

#endif  // VELMORA_VELMORA_H_
