/*
 * Turns the parsed arguments into two lists of labelled paths, those the command reads and those
 * it writes, and looks for a file that appears twice. Each output is compared with the inputs,
 * then with the outputs listed before it, and the first match becomes the message. A path left out
 * of the lists is never compared, so a new file option has to be added here too.
 */
#include "file_roles.h"

#include <vector>

#include "support/circuit_files.h"
#include "support/same_file.h"

namespace {

struct Role {
    std::string what;  ///< how a message names it: "--verilog", "the net file"
    std::string path;
};

bool builds(Command command) {
    return command == Command::convert || command == Command::fromDef ||
           command == Command::fromBookshelf;
}

bool imports(Command command) {
    return command == Command::fromDef || command == Command::fromBookshelf;
}

std::vector<Role> inputsOf(const Arguments& a) {
    std::vector<Role> inputs;
    const auto add = [&inputs](std::string what, const std::string& path) {
        // An empty path or "-" gives no file to compare, so neither gets a role.
        if (!path.empty() && path != "-") inputs.push_back({std::move(what), path});
    };
    if (!a.design.empty()) {
        add(a.command == Command::fromBookshelf ? "the design (--from-bookshelf)"
                                                : "the DEF (--from-def)",
            a.design);
    }
    for (const std::string& lef : a.lefs) add("the LEF (--lef)", lef);
    add("the layer file (--layer-rc)", a.layerFile);
    add("the extraction (--extracted)", a.extracted);
    if (a.command == Command::compareSpef) {
        add("the ESTIMATE", a.estimate);
        add("the REFERENCE", a.operand);
    }
    // An import writes the net file instead, so there outputsOf lists it.
    const bool readsNet = a.command == Command::convert || a.command == Command::calibrate;
    if (readsNet) add("the net file", a.input.empty() ? netPathOf(a.operand) : a.input);
    if (a.command == Command::calibrate) add("the tree file", treePathOf(a.operand));
    return inputs;
}

std::vector<Role> outputsOf(const Arguments& a) {
    std::vector<Role> outputs;
    const auto add = [&outputs](std::string what, const std::string& path) {
        if (!path.empty() && path != "-") outputs.push_back({std::move(what), path});
    };
    if (imports(a.command)) add("the net file", netPathOf(a.operand));
    if (builds(a.command)) {
        add("the tree file", a.output.empty() ? treePathOf(a.operand) : a.output);
    }
    add("--spef", a.spef);
    add("--verilog", a.verilog);
    // fileClash matches this label by its text, so the two must change together.
    if (a.command == Command::calibrate) add("--calibrate", a.calibration);
    return outputs;
}

// Reads, for example: the tree file 'a' is the net file 'a', which this command reads: name
// another file.
std::string clash(const Role& output, const Role& other, const char* role) {
    return output.what + " '" + output.path + "' is " + other.what + " '" + other.path + "', " +
           role + ": name another file";
}

}  // namespace

std::optional<std::string> fileClash(const Arguments& arguments) {
    // Tested first because outputsOf drops "-", so the loops below would never see it.
    if (arguments.command == Command::calibrate && arguments.calibration == "-") {
        return std::string(
            "--calibrate writes a layer file and prints its figures on standard output: "
            "name a file for OUT, not '-'");
    }
    const std::vector<Role> inputs = inputsOf(arguments);
    const std::vector<Role> outputs = outputsOf(arguments);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const Role& input : inputs) {
            // The calibration may refine the layer file it reads in place.
            const bool refined = arguments.command == Command::calibrate &&
                                 outputs[i].what == "--calibrate" &&
                                 input.path == arguments.layerFile;
            // The exemption covers just the --calibrate output against the layer file's path as
            // given; another output naming that file is still refused.
            if (!refined && sameFile(outputs[i].path, input.path)) {
                return clash(outputs[i], input, "which this command reads");
            }
        }
        // Stopping at j < i tests each pair once and never an output against itself: the third is
        // compared with the first and second.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFile(outputs[i].path, outputs[j].path)) {
                return clash(outputs[i], outputs[j], "which this command also writes");
            }
        }
    }
    return std::nullopt;
}
