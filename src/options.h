#ifndef VELMORA_OPTIONS_H_
#define VELMORA_OPTIONS_H_

#include <string>
#include <string_view>

/// The commands, as bits, for the options that go with them.
enum CommandBit : unsigned {
    kConvertBit = 1u << 0,
    kCheckBit = 1u << 1,
    kDrawBit = 1u << 2,
    kFromDefBit = 1u << 3,
    kFromBookshelfBit = 1u << 4,
    kReportBit = 1u << 5,
    kTwoInputBit = 1u << 6,
    kCompareSpefBit = 1u << 7,
    kCalibrateBit = 1u << 8,
};
inline constexpr unsigned kBuildBits = kConvertBit | kFromDefBit | kFromBookshelfBit;

/// One option of the command line: the one table that the parser reads, that
/// `--help`'s synopsis is made from, and that the tests hold the manual to.
struct OptionSpec {
    std::string_view name;
    std::string_view value;  ///< the value's name in the synopsis; empty: none
    unsigned commands;       ///< the commands it goes with; 0: --help and --version
    unsigned selects = 0;    ///< the command it names (--check), if any
    bool repeatable = false;
    unsigned required = 0;  ///< the commands it is always given with (--lef)
};

inline constexpr OptionSpec kOptions[] = {
    {"--help", "", 0},
    {"-h", "", 0},
    {"--version", "", 0},
    {"--check", "", kCheckBit, kCheckBit},
    {"--draw", "", kDrawBit, kDrawBit},
    {"--from-def", "DEF", kFromDefBit | kReportBit | kCalibrateBit, kFromDefBit, false,
     kCalibrateBit},
    {"--from-bookshelf", "AUX", kFromBookshelfBit, kFromBookshelfBit},
    {"--report", "", kReportBit, kReportBit},
    {"--two-input", "", kTwoInputBit, kTwoInputBit},
    {"--compare-spef", "ESTIMATE", kCompareSpefBit, kCompareSpefBit},
    {"--calibrate", "OUT", kCalibrateBit, kCalibrateBit},
    {"--lef", "LEF", kFromDefBit | kReportBit | kCalibrateBit, 0, true,
     kFromDefBit | kCalibrateBit},
    {"--extracted", "SPEF", kCalibrateBit},
    {"--jobs", "N", kBuildBits},
    {"--topology", "KIND", kBuildBits},
    {"--input", "FILE", kConvertBit | kCheckBit | kDrawBit | kReportBit},
    {"--output", "FILE", kConvertBit},
    {"--spef", "FILE", kBuildBits},
    {"--wire-layers", "HLAYER,VLAYER", kFromDefBit | kReportBit | kCalibrateBit},
    {"--layer-rc", "FILE", kFromDefBit | kReportBit | kCalibrateBit},
    {"--verilog", "FILE", kFromDefBit},
    {"--nets", "", kReportBit | kCompareSpefBit},
    {"--sinks", "", kReportBit | kCompareSpefBit},
    {"--net", "NETNAME", kDrawBit | kReportBit | kCompareSpefBit, 0, true},
    {"--window", "X0,Y0,X1,Y1", kDrawBit},
    {"--sink-load", "FF", kCompareSpefBit | kReportBit | kCalibrateBit},
    {"--rc", "R,C[,CSINK[,RDRIVER]]", kBuildBits | kReportBit},
    {"--verify", "", kTwoInputBit},
};

/// The commands in the order the synopsis lists them.
struct CommandSpec {
    unsigned bit;
    std::string_view name;     ///< as messages name it
    std::string_view operand;  ///< NAME or FILE
};
inline constexpr CommandSpec kCommands[] = {
    {kConvertBit, "the conversion", "NAME"},
    {kCheckBit, "--check", "NAME"},
    {kDrawBit, "--draw", "NAME"},
    {kFromDefBit, "--from-def", "NAME"},
    {kFromBookshelfBit, "--from-bookshelf", "NAME"},
    {kReportBit, "--report", "NAME"},
    {kTwoInputBit, "--two-input", "FILE"},
    {kCompareSpefBit, "--compare-spef", "REFERENCE"},
    {kCalibrateBit, "--calibrate", "NAME"},
};

/// The usage lines of `--help`, one a command, made from kOptions.
std::string usageSynopsis();

/// The commands of `commands` in words: "--draw and --report", "the
/// conversion and the imports".
std::string commandsInWords(unsigned commands);

#endif  // VELMORA_OPTIONS_H_
