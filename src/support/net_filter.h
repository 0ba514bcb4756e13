#ifndef VELMORA_SUPPORT_NET_FILTER_H_
#define VELMORA_SUPPORT_NET_FILTER_H_

#include <string>
#include <vector>

#include "support/failure.h"

/// The nets that --net NETNAME chooses (every net when none is named), and
/// which of the names were seen.
class NetFilter {
  public:
    explicit NetFilter(const std::vector<std::string>& names)
        : names_(names), seen_(names.size(), false) {}

    bool takes(const std::string& name) {
        if (names_.empty()) return true;
        bool taken = false;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) taken = seen_[i] = true;
        }
        return taken;
    }

    /// A warning at `path` for each name that no net had.
    void noteUnseen(const std::string& path) const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (!seen_[i]) reportNote(path, "warning: no net named " + names_[i]);
        }
    }

  private:
    const std::vector<std::string>& names_;
    std::vector<bool> seen_;
};

#endif  // VELMORA_SUPPORT_NET_FILTER_H_
