/*
 * Keeps findings in order in a vector and moves them to a temporary file whenever the vector is
 * full. The file holds older findings than the vector, so reading it first restores the order. An
 * operation that fails stores a nonzero errno value in error_ and returns false.
 */
#include "check/pending_findings.h"

#include <cerrno>

// With a capacity of 0 the vector would hold 1 finding after the first add, never match the limit
// again and grow without bound.
PendingFindings::PendingFindings(std::size_t memoryCapacity)
    : memoryCapacity_(memoryCapacity < 1 ? 1 : memoryCapacity) {}

PendingFindings::~PendingFindings() {
    if (spill_ != nullptr) std::fclose(spill_);
}

bool PendingFindings::add(const Finding& finding) {
    if (held_.size() == memoryCapacity_ && !spill()) return false;
    held_.push_back(finding);
    return true;
}

// Findings are written and read back by the same process: raw bytes suffice.
bool PendingFindings::spill() {
    if (spill_ == nullptr) {
        errno = 0;
        spill_ = std::tmpfile();
        if (spill_ == nullptr) {
            error_ = errno != 0 ? errno : EIO;
            return false;
        }
    }
    errno = 0;
    if (std::fwrite(held_.data(), sizeof(Finding), held_.size(), spill_) != held_.size()) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    spilled_ += held_.size();
    held_.clear();
    return true;
}

bool PendingFindings::rewindSpill() {
    errno = 0;
    // A stream must be repositioned between writing and reading. After a release, the same step
    // lets the next spill overwrite from the start.
    if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool PendingFindings::readSpilled(Finding* into, std::size_t count) {
    errno = 0;
    if (std::fread(into, sizeof(Finding), count, spill_) != count) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}
