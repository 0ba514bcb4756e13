#ifndef VELMORA_SPEF_SPEF_COMPARISON_H_
#define VELMORA_SPEF_SPEF_COMPARISON_H_

#include <optional>
#include <string>
#include <vector>

#include "parasitics/net_comparison.h"
#include "support/failure.h"

/// Two SPEF files to compare: each open (read from where it stands; -1: it
/// is opened by its path) and named by its label.
struct ComparedFiles {
    int estimateFd = -1;
    std::string estimate;
    int referenceFd = -1;
    std::string reference;
    double sinkLoad = 0;            ///< fF on every sink, for the delays
    std::vector<std::string> nets;  ///< only these, when not empty
    Notes notes;                    ///< the files' warnings; none: not told
    bool warnOfDesigns = true;      ///< of two files of two *DESIGNs
};

/// Reads the estimate whole into `comparison`, then streams the reference
/// through it, `observer` seeing each common net and sink. Fails on a file
/// that cannot be read or holds a net twice, and on a chosen net that
/// neither file has; warns of reduced nets, of totals that are not their
/// parts' sum, and of files of two designs.
std::optional<Failure> compareSpefFiles(const ComparedFiles& files, NetComparison& comparison,
                                        const PairObserver& observer);

#endif  // VELMORA_SPEF_SPEF_COMPARISON_H_
