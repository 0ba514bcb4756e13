#ifndef VELMORA_COMMANDS_TWO_INPUT_COMMAND_H_
#define VELMORA_COMMANDS_TWO_INPUT_COMMAND_H_

#include <string>

enum class TwoInputStatus {
    rewritten,  ///< the rewritten netlist is on standard output
    notProved,  ///< --verify found a difference; nothing was written
    failed,     ///< the netlist could not be read or is not acceptable
};

/// `velmora --two-input [--verify] FILE`: reads the .bench netlist FILE ("-":
/// standard input), checks all of it, and writes it to standard output with
/// every gate of more than two inputs rewritten into two-input gates. With
/// `verify`, first proves the result equivalent and says so on standard error.
TwoInputStatus rewriteNetlistFile(const std::string& file, bool verify);

#endif  // VELMORA_COMMANDS_TWO_INPUT_COMMAND_H_
