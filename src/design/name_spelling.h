#ifndef VELMORA_DESIGN_NAME_SPELLING_H_
#define VELMORA_DESIGN_NAME_SPELLING_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/pin_facts.h"

/// The decisions that spell an imported design's names alike in its netlist
/// and its SPEF, so that a timing analyser takes each DEF net, port and
/// instance for one distinct object:
/// - a name that ends in a bus bit "[digits]" (DEF's own spelling, brackets
///   not escaped) is a bit of a vector only where every name of its base is
///   such a bit (and, for ports, of one direction); else its brackets are
///   part of the name, escaped in both files;
/// - a net named as a port that is on another net, and a net or instance
///   whose name reads as one already taken (`a/b` beside `a\/b`, `u[1]`
///   beside `u\[1\]`), is renamed: "_2", "_3", ... added until it is free;
/// - a name that starts with '*', which SPEF would read as a *NAME_MAP
///   index, is written through the *NAME_MAP.
/// Holds every net's name until `finish`, then only its decisions.
class NameSpelling {
  public:
    void addPort(std::string_view name, PinDirection direction);
    void addInstance(std::string_view name);
    void addNet(std::string_view name);
    /// The port `port` is on the net added last.
    void connectPort(std::string_view port);
    /// Makes the decisions, once every name is added.
    void finish();

    /// The DEF name the net `name` goes by in both files: its own, or its new one.
    std::string_view net(std::string_view name) const { return renamed(nets_, name); }
    std::string_view instance(std::string_view name) const { return renamed(instances_, name); }
    /// Whether the port or net `name` (as `net` spells it) is written as a
    /// bit of a vector.
    bool vectorBit(std::string_view name, bool port) const;
    /// Whether a net of that name is the port's own (the port declares it).
    bool portsOwnNet(std::string_view name) const;

    /// The names written through the *NAME_MAP (as `net` or `instance`
    /// spell them), for the index 1, 2, ...; and the index of the net, port
    /// or instance `name`, 0 for a name written as itself.
    const std::vector<std::string>& nameMap() const { return nameMap_; }
    std::size_t mapIndex(std::string_view name) const {
        const auto found = mapIndexes_.find(std::string(name));
        return found == mapIndexes_.end() ? 0 : found->second;
    }

  private:
    struct Port {
        std::string name;
        PinDirection direction;
        std::string net;  ///< the net it is on, once NETS is read
    };
    static std::string_view renamed(const std::unordered_map<std::string, std::string>& map,
                                    std::string_view name) {
        const auto found = map.find(std::string(name));
        return found == map.end() ? name : std::string_view(found->second);
    }
    std::string freeName(std::string_view name, std::unordered_set<std::string>& taken) const;
    void decideVectors();
    void renameLookAlikes();
    void mapStarredNames();

    std::vector<Port> ports_;
    std::unordered_map<std::string, std::size_t> portNumbers_;
    std::vector<std::string> netNames_;  // until finish
    std::unordered_set<std::string> instanceKeys_;
    std::unordered_map<std::string, std::string> nets_;       // renamed nets
    std::unordered_map<std::string, std::string> instances_;  // renamed instances
    std::unordered_set<std::string> portVectors_;             // bases written as vectors
    std::unordered_set<std::string> netVectors_;
    std::vector<std::string> starred_;  // names that start with '*', until finish
    std::vector<std::string> nameMap_;
    std::unordered_map<std::string, std::size_t> mapIndexes_;
};

#endif  // VELMORA_DESIGN_NAME_SPELLING_H_
