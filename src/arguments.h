#ifndef VELMORA_ARGUMENTS_H_
#define VELMORA_ARGUMENTS_H_

#include <string>
#include <vector>

#include "tree/topology.h"

enum class Command { convert, check, twoInput, draw, help, version };

/// What the command line asks for. Options come before the operand (NAME, or
/// FILE for --two-input), in any order; "--" ends them.
struct Arguments {
    Command command = Command::convert;
    std::string operand;
    unsigned jobs = 0;  ///< 0: one thread per core
    bool verify = false;
    Topology topology;              ///< star unless --topology names another
    std::vector<std::string> nets;  ///< --net NETNAME, for --draw
};

struct ParsedArguments {
    enum class Outcome { ok, noArguments, usageError };
    Outcome outcome = Outcome::ok;
    Arguments arguments;
    std::string error;  ///< for a usage error: what is wrong and what is accepted
};

/// Reads the command line. A first argument that is not an option word is the
/// operand, so `velmora NAME` works for any NAME that is not an option word;
/// words after the operand are ignored, except one starting with "--", which
/// is a usage error (an option there would otherwise be taken for nothing).
ParsedArguments parseArguments(const std::vector<std::string>& words);

#endif  // VELMORA_ARGUMENTS_H_
