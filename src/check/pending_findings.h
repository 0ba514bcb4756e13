#ifndef VELMORA_PENDING_FINDINGS_H_
#define VELMORA_PENDING_FINDINGS_H_

#include <cstddef>
#include <cstdio>
#include <vector>

#include "net/finding.h"

/// Findings held back, in file order, until the net they belong to ends and
/// the findings of its NET line can go first. A net may hold any number of
/// faulty lines, so beyond `memoryCapacity` findings the oldest go to an
/// anonymous temporary file: memory stays bounded.
class PendingFindings {
  public:
    static constexpr std::size_t kDefaultMemoryCapacity = std::size_t{1} << 16;

    explicit PendingFindings(std::size_t memoryCapacity = kDefaultMemoryCapacity);
    ~PendingFindings();
    PendingFindings(const PendingFindings&) = delete;
    PendingFindings& operator=(const PendingFindings&) = delete;

    /// Holds `finding` back. Returns false when the temporary file fails (see `error`).
    bool add(const Finding& finding);

    /// Hands every finding held, in order, to `emit`, and forgets them.
    /// Returns false when the temporary file cannot be read back.
    template <class Emit>
    bool release(Emit&& emit);

    bool empty() const { return held_.empty() && spilled_ == 0; }

    /// The errno of the failed temporary-file operation, or 0.
    int error() const { return error_; }

  private:
    bool spill();
    bool rewindSpill();
    bool readSpilled(Finding* into, std::size_t count);

    std::size_t memoryCapacity_;
    std::vector<Finding> held_;
    std::FILE* spill_ = nullptr;
    std::size_t spilled_ = 0;
    int error_ = 0;
};

template <class Emit>
bool PendingFindings::release(Emit&& emit) {
    if (spilled_ > 0) {
        if (!rewindSpill()) return false;
        Finding chunk[256];
        for (std::size_t left = spilled_; left > 0;) {
            const std::size_t count = left < 256 ? left : 256;
            if (!readSpilled(chunk, count)) return false;
            for (std::size_t i = 0; i < count; ++i) emit(chunk[i]);
            left -= count;
        }
        spilled_ = 0;
        if (!rewindSpill()) return false;
    }
    for (const Finding& finding : held_) emit(finding);
    held_.clear();
    return true;
}

#endif  // VELMORA_PENDING_FINDINGS_H_
