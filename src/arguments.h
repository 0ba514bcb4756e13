#ifndef VELMORA_ARGUMENTS_H_
#define VELMORA_ARGUMENTS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "routing/topology.h"

enum class Command {
    convert,
    check,
    twoInput,
    draw,
    report,
    fromDef,
    fromBookshelf,
    compareSpef,
    calibrate,
    help,
    version
};

/// --rc: ohms and femtofarads per net-file unit of wire, a sink's load (fF)
/// and the driver's resistance (ohm).
struct RcValues {
    double resistance = 0;
    double capacitance = 0;
    double sinkLoad = 0;
    double driverResistance = 0;
    int count = 2;  ///< how many values were given
};

/// What the command line asks for. Options come before the operand (NAME, or
/// FILE for --two-input), in any order; "--" ends them.
struct Arguments {
    Command command = Command::convert;
    std::string operand;
    unsigned jobs = 0;  ///< 0: one thread per core
    bool verify = false;
    Topology topology;              ///< star unless --topology names another
    std::vector<std::string> nets;  ///< --net NETNAME, for --draw and --report
    std::string design;             ///< --from-def DEF or --from-bookshelf AUX
    bool designRead = false;        ///< --from-def with --report or --calibrate
    std::string calibration;        ///< --calibrate OUT: the layer file it writes
    std::string extracted;          ///< --extracted SPEF, for --calibrate
    std::vector<std::string> lefs;  ///< --lef LEF, for --from-def
    bool perNet = false;            ///< --nets, for --report
    bool perSink = false;           ///< --sinks, for --report
    std::optional<RcValues> rc;     ///< --rc, for --report and --spef
    std::string spef;               ///< --spef FILE, for the conversion and the imports
    std::string horizontalLayer;    ///< --wire-layers H,V, for --from-def with --spef
    std::string verticalLayer;
    std::string layerFile;  ///< --layer-rc FILE, with --wire-layers
    std::string verilog;    ///< --verilog FILE, with --from-def
    /// --window X0,Y0,X1,Y1 for --draw, in tree units (net-file units x 10000).
    std::optional<std::array<std::int64_t, 4>> window;
    std::string input;     ///< --input FILE: the conversion, --check, --draw, --report
    std::string output;    ///< --output FILE, for the conversion
    std::string estimate;  ///< --compare-spef ESTIMATE; the operand is the REFERENCE
    double sinkLoad = 0;   ///< --sink-load FF: --compare-spef, --calibrate, layered --report
    bool drawComparison = false;  ///< --draw with --compare-spef
};

struct ParsedArguments {
    enum class Outcome { ok, noArguments, usageError };
    Outcome outcome = Outcome::ok;
    Arguments arguments;
    std::string error;  ///< for a usage error: what is wrong and what is accepted
};

/// Reads the command line. Options may also be written "--option=VALUE"; a
/// repeated option keeps its last value (--net and --lef add up). A word that
/// starts with '-' and is not an option is a usage error, before NAME and
/// after it; other words after NAME are ignored. After "--" any word is NAME.
ParsedArguments parseArguments(const std::vector<std::string>& words);

#endif  // VELMORA_ARGUMENTS_H_
