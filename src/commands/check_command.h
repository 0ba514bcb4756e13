#ifndef VELMORA_COMMANDS_CHECK_COMMAND_H_
#define VELMORA_COMMANDS_CHECK_COMMAND_H_

#include <string>

enum class CheckStatus {
    clean,     ///< nothing found
    findings,  ///< one line per finding was written to standard output
    failed,    ///< the net file could not be opened or read, or output failed
};

/// `velmora --check NAME`: reads ./DATA/<name>/<name>.net as the conversion
/// does and writes "<net path>:<line>: <message>" to standard output for
/// every structural fault, in file order, and a count to standard error.
/// Writes no file.
/// With `input`, reads that file instead ("-": standard input).
CheckStatus checkCircuit(const std::string& circuitName, const std::string& input = "");

#endif  // VELMORA_COMMANDS_CHECK_COMMAND_H_
