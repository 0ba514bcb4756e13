#ifndef VELMORA_COMMANDS_CONVERT_COMMAND_H_
#define VELMORA_COMMANDS_CONVERT_COMMAND_H_

#include <cstdint>
#include <string>

#include "routing/topology.h"
#include "spef/spef_file.h"
#include "tree/net_to_tree.h"

/// The number the next pin receives; 1 when the process starts, never reset.
extern std::int32_t pinCount;
/// The number of the most recent source pin; 0 until the first one.
extern std::int32_t sourcePin;

/// The one way in and out of the two process-wide counters: a command that
/// numbers pins holds a scope for its run, numbers with `counters()`, and the
/// scope writes them back to pinCount and sourcePin when it ends, success or
/// failure, so that the process numbers on where the run stopped.
class PinCounterScope {
  public:
    PinCounterScope() : counters_{pinCount, sourcePin} {}
    ~PinCounterScope() {
        pinCount = counters_.pinCount;
        sourcePin = counters_.sourcePin;
    }
    PinCounterScope(const PinCounterScope&) = delete;
    PinCounterScope& operator=(const PinCounterScope&) = delete;
    PinCounters& counters() { return counters_; }

  private:
    PinCounters counters_;
};

enum class ConversionStatus {
    converted,       ///< the tree file was replaced
    netFileMissing,  ///< "no file : <path>" was written to standard output
    failed,          ///< a diagnostic was written to standard error
};

/// The number of threads for `jobs` (0: one per core).
unsigned resolvedJobs(unsigned jobs);

/// Converts ./DATA/<circuitName>/<circuitName>.net into the tree file beside
/// it, <circuitName>.tre, which is replaced whole or left as it was. `jobs`
/// threads convert (0: one per core); the tree is the same for every number.
/// Every net becomes a star, or with `topology` the tree it names.
ConversionStatus transNonInvToInv(std::string circuitName, unsigned jobs = 0,
                                  const Topology& topology = {});

/// The same with other paths: `input` instead of the net file and `output`
/// instead of the tree file, when not empty; "-" is standard input or
/// output. An output file is replaced as the tree file is; standard output
/// is written as the tree comes. With `spef`, the trees' wire parasitics are
/// also written as SPEF, replaced together with the tree file.
ConversionStatus convertCircuit(const std::string& circuitName, const std::string& input,
                                const std::string& output, unsigned jobs, const Topology& topology,
                                const SpefRequest* spef = nullptr);

#endif  // VELMORA_COMMANDS_CONVERT_COMMAND_H_
