#ifndef VELMORA_SUPPORT_NET_FILTER_H_
#define VELMORA_SUPPORT_NET_FILTER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/failure.h"

/// The nets that --net NETNAME chooses (every net when none is named), and
/// which of the names were seen.
class NetFilter {
  public:
    explicit NetFilter(const std::vector<std::string>& names)
        : names_(names), seen_(names.size(), false) {}

    /// Whether the net `name` is chosen: a name given as it is written, or
    /// as the analyser spells it, without its escapes (`a.b[1]` chooses the
    /// DEF's `a.b\[1\]`).
    bool takes(const std::string& name) {
        if (names_.empty()) return true;
        bool taken = false;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (sameName(names_[i], name)) taken = seen_[i] = true;
        }
        return taken;
    }

    /// The first name that no net had, if any.
    std::optional<std::string> firstUnseen() const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (!seen_[i]) return names_[i];
        }
        return std::nullopt;
    }

    /// Whether two spellings name one net once their escapes are dropped.
    static bool sameName(std::string_view a, std::string_view b) {
        if (a == b) return true;
        std::size_t i = 0;
        std::size_t j = 0;
        for (;;) {
            if (i < a.size() && a[i] == '\\' && i + 1 < a.size()) ++i;
            if (j < b.size() && b[j] == '\\' && j + 1 < b.size()) ++j;
            if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
            if (a[i++] != b[j++]) return false;
        }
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
