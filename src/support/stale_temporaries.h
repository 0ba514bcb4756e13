#ifndef VELMORA_SUPPORT_STALE_TEMPORARIES_H_
#define VELMORA_SUPPORT_STALE_TEMPORARIES_H_

#include <cstdint>
#include <string>
#include <string_view>

/// What removeStaleTemporaries removed.
struct StaleTemporaries {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

/// What a clean-up says: "removed N temporary files[ OF] that runs which did
/// not finish left behind (B bytes freed)".
std::string removedText(const StaleTemporaries& removed, std::string_view of = "");

/// Whether `name` is of the form velmora gives its temporary files in a
/// circuit's folder: a net, tree or SPEF file's name, ".velmora-" and six
/// letters or digits ("c.tre.velmora-Ab3xZ9").
bool isTemporaryName(std::string_view name);

/// Removes the regular files in `folder` named as velmora's temporary files
/// that no running velmora holds (each holds its own with flock while it
/// lives; a run killed by SIGKILL or the out-of-memory killer could not
/// remove its own). Called by a run that holds the folder's lock
/// exclusively, so that no run writing into the folder is starting one.
StaleTemporaries removeStaleTemporaries(const std::string& folder);

/// Removes the temporary files of the file `target` that no running velmora
/// holds ("<target>.velmora-XXXXXX" beside it, as a run killed while it
/// wrote that file leaves them): the files written outside a circuit's
/// folder (a SPEF, a netlist, a layer file), each cleaned by the next run
/// that writes it.
StaleTemporaries removeStaleTemporariesOf(const std::string& target);

#endif  // VELMORA_SUPPORT_STALE_TEMPORARIES_H_
