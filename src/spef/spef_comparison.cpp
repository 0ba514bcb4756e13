/*
 * Compares two SPEF files by feeding their nets to a NetComparison. The estimate is read to its
 * end first, then the reference goes through net by net, with the observer passed along. The first
 * failure ends the run, and a file's warnings are given only once it has been read without one.
 * The design names are compared last, when both are known.
 */
#include "spef/spef_comparison.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "spef/spef_reader.h"
#include "support/directory_lock.h"

namespace {

// A file open for the comparison: the one given, else its path opened.
class OpenSpef {
  public:
    // A descriptor of 0 or more stays the caller's to close; a negative one means the path is
    // opened here and closed by the destructor. Ownership follows `given`, so a failed open counts
    // as owned and the destructor must still check fd_.
    OpenSpef(int given, const std::string& path)
        : fd_(given >= 0 ? given : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)), owned_(given < 0) {}
    ~OpenSpef() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    OpenSpef(const OpenSpef&) = delete;
    OpenSpef& operator=(const OpenSpef&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
    bool owned_;
};

// What a file holds that the figures do not show.
void warn(const SpefReader& reader, const Notes& notes) {
    if (!notes) return;
    if (reader.reducedNets() != 0) {
        notes(reader.path(), "warning: " + std::to_string(reader.reducedNets()) +
                                 (reader.reducedNets() == 1 ? " reduced net" : " reduced nets") +
                                 " (*R_NET) skipped: only *D_NET nets are compared");
    }
    if (reader.wrongTotals() != 0) {
        notes(reader.path(), "warning: " + std::to_string(reader.wrongTotals()) +
                                 (reader.wrongTotals() == 1 ? " net's" : " nets'") +
                                 " *D_NET total differs from the sum of its *CAP values by more "
                                 "than 1% (the first: " +
                                 reader.firstWrongTotal() +
                                 "); the comparison takes the *CAP values");
    }
}

std::optional<Failure> readEstimate(const ComparedFiles& files, NetComparison& comparison,
                                    std::string& design) {
    const OpenSpef file(files.estimateFd, files.estimate);
    // errno must be read before any other call can overwrite it.
    if (file.fd() < 0) return openFailure(files.estimate, errno);
    SpefReader reader(file.fd(), files.estimate, files.sinkLoad);
    MeasuredNet net;
    while (reader.next(net)) {
        // A value here is the message for a net refused; it is reported at that net's line.
        if (auto again = comparison.addEstimate(net))
            return Failure{files.estimate, net.line, *again};
    }
    // next() returns false at a failure as well as at the end of the file, so the loop's end alone
    // does not mean the file was read whole.
    if (reader.failure()) return reader.failure();
    warn(reader, files.notes);
    // Copied out because the reader ends with this function, while the name is needed after the
    // reference is read.
    design = reader.design();
    return std::nullopt;
}

}  // namespace

std::optional<Failure> compareSpefFiles(const ComparedFiles& files, NetComparison& comparison,
                                        const PairObserver& observer) {
    std::string estimateDesign;
    if (auto failure = readEstimate(files, comparison, estimateDesign)) return failure;
    const OpenSpef file(files.referenceFd, files.reference);
    if (file.fd() < 0) return openFailure(files.reference, errno);
    SpefReader reader(file.fd(), files.reference, files.sinkLoad);
    MeasuredNet net;
    while (reader.next(net)) {
        if (auto again = comparison.addReference(net, observer)) {
            return Failure{files.reference, net.line, *again};
        }
    }
    if (reader.failure()) return reader.failure();
    if (auto missing = comparison.firstUnseenChoice()) {
        return Failure{files.reference, 0,
                       "no net named '" + *missing + "' in it or in " + files.estimate};
    }
    warn(reader, files.notes);
    // Two names are needed for a mismatch, so a file with an empty design name draws no warning. A
    // mismatch is only noted: the comparison still succeeds.
    if (files.notes && files.warnOfDesigns && !estimateDesign.empty() && !reader.design().empty() &&
        estimateDesign != reader.design()) {
        files.notes(files.reference, "warning: its *DESIGN is \"" + reader.design() + "\" where " +
                                         files.estimate + " has \"" + estimateDesign +
                                         "\": are they of one design?");
    }
    return std::nullopt;
}
