#include "velmora.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>

#include "failure.h"
#include "get_word.h"
#include "line_reader.h"
#include "net_file.h"
#include "net_to_tree.h"
#include "output_buffer.h"
#include "parallel_conversion.h"
#include "replacement_file.h"

std::int32_t pinCount = 1;
std::int32_t sourcePin = 0;

namespace {

std::optional<ConversionFailure> writeTreeFile(int netFd, const std::string& netPath,
                                               const std::string& treePath,
                                               std::string_view circuitName, unsigned jobs) {
    ReplacementFile treeFile(treePath);
    if (treeFile.fd() < 0) return ConversionFailure{treePath, 0, std::strerror(treeFile.error())};
    PinCounters counters{pinCount, sourcePin};
    std::optional<ConversionFailure> failure;
    int writeError = 0;
    if (jobs <= 1) {
        LineReader net(netFd);
        OutputBuffer tree(treeFile.fd());
        failure = convertNetToTree(net, netPath, circuitName, tree, counters);
        // A failed write stops the conversion, so it is the failure to report;
        // after any other failure nothing more is written.
        if (tree.error() != 0 || (!failure && !tree.flush())) writeError = tree.error();
    } else {
        failure = convertInParallel(netFd, netPath, circuitName, treeFile.fd(), counters, jobs,
                                    writeError);
    }
    pinCount = counters.pinCount;
    sourcePin = counters.sourcePin;
    if (writeError != 0) return ConversionFailure{treePath, 0, std::strerror(writeError)};
    if (failure) return failure;
    if (!treeFile.commit()) return ConversionFailure{treePath, 0, std::strerror(treeFile.error())};
    return std::nullopt;
}

}  // namespace

ConversionStatus transNonInvToInv(std::string circuitName, unsigned jobs) {
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    const std::string netPath = netPathOf(circuitName);
    const std::string treePath = treePathOf(circuitName);

    const int netFd = openNetFile(netPath);
    if (netFd < 0) return ConversionStatus::netFileMissing;
    const auto failure = writeTreeFile(netFd, netPath, treePath, circuitName, jobs);
    ::close(netFd);
    if (failure) {
        reportFailure(*failure);
        return ConversionStatus::failed;
    }
    return ConversionStatus::converted;
}

namespace {

// Every statement is flushed when it ends, as on a terminal.
void writeLine(std::ostream& out, const std::string& text) {
    out << text << '\n' << std::flush;
}

// Five or more inputs: the empty lines go out in blocks, so a huge count needs
// no list of that size.
void writeEmptyLines(std::ostream& out, std::int32_t count) {
    static const std::string block(4096, '\n');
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
    const std::string complementType = gateType == "NOR" ? "NAND" : "NOR";

    if (inputCount == 2) {
        writeLine(out, outputName + " = " + gateType + "(" + inputList);
    } else if (inputCount == 3) {
        const auto inputs = get_word(inputList, ',');
        if (inputs.size() < 3) return;
        writeLine(out, tempA + " = " + gateType + "(" + inputs[0] + "," + inputs[1] + ")");
        writeLine(out, tempB + " = NOT(" + tempA + ")");
        writeLine(out, outputName + " = " + gateType + "(" + tempB + "," + inputs[2]);
    } else if (inputCount == 4) {
        const auto inputs = get_word(inputList, ',');
        if (inputs.size() < 4) return;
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
