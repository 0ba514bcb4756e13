#include <malloc.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands/calibrate_command.h"
#include "commands/check_command.h"
#include "commands/compare_command.h"
#include "commands/convert_command.h"
#include "commands/draw_command.h"
#include "commands/import_command.h"
#include "commands/report_command.h"
#include "commands/two_input_command.h"
#include "file_roles.h"
#include "support/failure.h"
#include "support/standard_output.h"
#include "usage.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;
constexpr int kExitFindings = 3;

int runCheck(const Arguments& arguments) {
    switch (checkCircuit(arguments.operand, arguments.input)) {
        case CheckStatus::clean:
            return kExitSuccess;
        case CheckStatus::findings:
            return kExitFindings;
        case CheckStatus::failed:
            return kExitFailure;
    }
    return kExitFailure;
}

int runTwoInput(const Arguments& arguments) {
    switch (rewriteNetlistFile(arguments.operand, arguments.verify)) {
        case TwoInputStatus::rewritten:
            return kExitSuccess;
        case TwoInputStatus::notProved:
            return kExitFindings;
        case TwoInputStatus::failed:
            return kExitFailure;
    }
    return kExitFailure;
}

int runDraw(const Arguments& arguments) {
    return drawCircuit(arguments.operand, arguments.nets, arguments.input, arguments.window) ==
                   DrawStatus::drawn
               ? kExitSuccess
               : kExitFailure;
}

// What --spef asks for; with --wire-layers the import fills in the values.
std::optional<SpefRequest> spefRequestOf(const Arguments& arguments) {
    if (arguments.spef.empty()) return std::nullopt;
    SpefRequest request;
    request.path = arguments.spef;
    if (arguments.rc) {
        request.wire = WireValues::plain(arguments.rc->resistance, arguments.rc->capacitance,
                                         arguments.rc->resistance, arguments.rc->capacitance);
    }
    return request;
}

int runConversion(const Arguments& arguments) {
    const auto spef = spefRequestOf(arguments);
    const auto status = convertCircuit(arguments.operand, arguments.input, arguments.output,
                                       arguments.jobs, arguments.topology, spef ? &*spef : nullptr);
    return status == ConversionStatus::converted ? kExitSuccess : kExitFailure;
}

// An imported design's net file is in microns: --rc values far from any
// wire's per micron were most likely given in other units (per metre, per
// millimetre, kilohms, picofarads).
void warnAboutRcUnits(const Arguments& arguments) {
    if (!arguments.rc) return;
    const double r = arguments.rc->resistance;
    const double c = arguments.rc->capacitance;
    // Wires have 0.01 to 1000 ohm and 0.01 to 2 fF a micron: a value 1000
    // times off (kilohms, picofarads) falls outside.
    if ((r > 1e3 || (r > 0 && r < 1e-2)) || (c > 2 || (c > 0 && c < 1e-2))) {
        char values[96];
        std::snprintf(values, sizeof values, "R %g ohm and C %g fF", r, c);
        reportNote("--rc", std::string("warning: ") + values +
                               " per micron of wire: --rc takes ohms and femtofarads per micron "
                               "for an imported design (wires have about 0.01 to 1000 ohm and "
                               "0.01 to 2 fF a micron; kilohms or picofarads are 1000 times "
                               "off)");
    }
}

int runImport(const Arguments& arguments) {
    warnAboutRcUnits(arguments);
    ImportRequest request;
    request.format = arguments.command == Command::fromDef ? ImportRequest::Format::def
                                                           : ImportRequest::Format::bookshelf;
    request.design = arguments.design;
    request.lefs = arguments.lefs;
    request.circuitName = arguments.operand;
    request.jobs = resolvedJobs(arguments.jobs);
    request.topology = arguments.topology;
    request.spef = spefRequestOf(arguments);
    request.horizontalLayer = arguments.horizontalLayer;
    request.verticalLayer = arguments.verticalLayer;
    request.layerFile = arguments.layerFile;
    request.verilog = arguments.verilog;
    request.chooseLayers = request.spef && !arguments.rc && arguments.horizontalLayer.empty() &&
                           request.format == ImportRequest::Format::def;
    PinCounterScope scope;
    const ImportStatus status = importDesign(request, scope.counters());
    return status == ImportStatus::imported ? kExitSuccess : kExitFailure;
}

int runReport(const Arguments& arguments) {
    ReportRequest request;
    request.circuitName = arguments.operand;
    request.input = arguments.input;
    request.perNet = arguments.perNet;
    request.perSink = arguments.perSink;
    request.nets = arguments.nets;
    if (arguments.rc) {
        request.elmore = ElmoreParameters{arguments.rc->resistance, arguments.rc->capacitance,
                                          arguments.rc->sinkLoad, arguments.rc->driverResistance};
    }
    if (arguments.designRead) {
        request.layered = true;
        request.choice = {arguments.horizontalLayer, arguments.verticalLayer, arguments.layerFile};
        request.design = arguments.design;
        request.lefs = arguments.lefs;
        request.sinkLoad = arguments.sinkLoad;
    }
    return reportCircuit(request) == ReportStatus::reported ? kExitSuccess : kExitFailure;
}

int runCompare(const Arguments& arguments) {
    CompareRequest request;
    request.estimate = arguments.estimate;
    request.reference = arguments.operand;
    request.perNet = arguments.perNet;
    request.perSink = arguments.perSink;
    request.nets = arguments.nets;
    request.sinkLoad = arguments.sinkLoad;
    request.draw = arguments.drawComparison;
    return compareSpef(request) == CompareStatus::compared ? kExitSuccess : kExitFailure;
}

int runCalibrate(const Arguments& arguments) {
    CalibrateRequest request;
    request.output = arguments.calibration;
    request.design = arguments.design;
    request.lefs = arguments.lefs;
    request.extracted = arguments.extracted;
    request.horizontal = arguments.horizontalLayer;
    request.vertical = arguments.verticalLayer;
    request.layerFile = arguments.layerFile;
    request.circuitName = arguments.operand;
    request.sinkLoad = arguments.sinkLoad;
    request.jobs = resolvedJobs(arguments.jobs);
    return calibrate(request) == CalibrateStatus::calibrated ? kExitSuccess : kExitFailure;
}

int run(int argc, char** argv) {
    const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.outcome) {
        case ParsedArguments::Outcome::noArguments:
            writeStandardOutput("velmora circuitName\n");
            std::fputs("Try 'velmora --help'.\n", stderr);
            return kExitUsage;
        case ParsedArguments::Outcome::usageError:
            std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", parsed.error.c_str());
            return kExitUsage;
        case ParsedArguments::Outcome::ok:
            break;
    }
    const Arguments& arguments = parsed.arguments;
    if (auto clash = fileClash(arguments)) {
        std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", clash->c_str());
        return kExitUsage;
    }
    switch (arguments.command) {
        case Command::help:
            return writeStandardOutput(helpText()) ? kExitSuccess : kExitFailure;
        case Command::version:
            return writeStandardOutput(versionText()) ? kExitSuccess : kExitFailure;
        case Command::check:
            return runCheck(arguments);
        case Command::twoInput:
            return runTwoInput(arguments);
        case Command::draw:
            return runDraw(arguments);
        case Command::convert:
            return runConversion(arguments);
        case Command::fromDef:
        case Command::fromBookshelf:
            return runImport(arguments);
        case Command::report:
            return runReport(arguments);
        case Command::compareSpef:
            return runCompare(arguments);
        case Command::calibrate:
            return runCalibrate(arguments);
    }
    return kExitFailure;
}

// Memory kept aside from the start, so that running out of it can still be
// reported: throwing std::bad_alloc needs a little memory of its own, and the
// runtime's emergency pool may not have been set up when memory was short.
// Threads that run out together all call the handler: only the first to
// take the reserve frees it (two frees of it aborted the program).
std::atomic<void*> reserve{nullptr};

void releaseReserve() {
    std::free(reserve.exchange(nullptr));
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

}  // namespace

int main(int argc, char** argv) {
    // Blocks of 1 MiB and more (the conversion's chunks of tree text) are
    // mapped apart and go back to the system when freed, whichever thread
    // frees them: otherwise the allocator raises that threshold as it goes
    // and keeps freed chunks in each thread's arena, and the peak depends on
    // how the threads happened to be scheduled (no time measurably lost).
    (void)::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    reserve = std::malloc(std::size_t{64} << 10);
    if (reserve.load() == nullptr) {
        std::fputs("velmora: out of memory\n", stderr);  // not even the reserve: nothing started
        return kExitFailure;
    }
    std::set_new_handler(releaseReserve);
    // Beyond the file-size limit, a write should fail with EFBIG and be reported
    // like a full disk, instead of killing the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = kExitFailure;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Reached after unwinding, so a temporary tree file is already removed.
        std::fputs("velmora: out of memory\n", stderr);
        status = kExitFailure;
    } catch (const std::exception& error) {
        // A fault of the program's own: after unwinding, as above, nothing
        // temporary is left, and the run is never taken for a success.
        reportFailure({"internal error", 0, error.what()});
        status = kExitFailure;
    } catch (...) {
        reportFailure({"internal error", 0, "an unknown exception"});
        status = kExitFailure;
    }
    // Success is only claimed once everything written has reached standard output.
    return standardOutputSucceeded() ? status : kExitFailure;
}
