#include "design/name_spelling.h"

#include <unordered_map>

#include "design/name_text.h"

namespace {

// What the analyser takes a name for: its text without escapes, and a
// vector's bit apart from a name that only looks like one.
std::string keyOf(std::string_view name, bool vectorBit) {
    std::string key = withoutEscapes(name);
    if (vectorBit) key.push_back('\x01');  // no name holds a control character
    return key;
}

std::string_view baseOf(std::string_view name) {
    return name.substr(0, busBitAt(name));
}

}  // namespace

void NameSpelling::addPort(std::string_view name, PinDirection direction) {
    portNumbers_.emplace(std::string(name), ports_.size());
    ports_.push_back({std::string(name), direction, {}});
}

void NameSpelling::addInstance(std::string_view name) {
    const std::string key = keyOf(name, false);
    if (instanceKeys_.insert(key).second) {
        if (startsWithStar(name)) starred_.emplace_back(name);
        return;
    }
    const std::string free = freeName(name, instanceKeys_);
    if (startsWithStar(free)) starred_.push_back(free);
    instances_.emplace(std::string(name), free);
}

void NameSpelling::addNet(std::string_view name) {
    netNames_.emplace_back(name);
}

void NameSpelling::connectPort(std::string_view port) {
    const auto found = portNumbers_.find(std::string(port));
    if (found != portNumbers_.end() && !netNames_.empty())
        ports_[found->second].net = netNames_.back();
}

bool NameSpelling::portsOwnNet(std::string_view name) const {
    const auto found = portNumbers_.find(std::string(name));
    return found != portNumbers_.end() && ports_[found->second].net == name;
}

bool NameSpelling::vectorBit(std::string_view name, bool port) const {
    if (busBitAt(name) == std::string_view::npos) return false;
    const std::string base(baseOf(name));
    return (port ? portVectors_ : netVectors_).count(base) != 0;
}

// `name` with "_2", "_3", ... added, the first whose key is free; taken.
std::string NameSpelling::freeName(std::string_view name,
                                   std::unordered_set<std::string>& taken) const {
    for (std::uint64_t k = 2;; ++k) {
        std::string candidate = std::string(name) + "_" + std::to_string(k);
        if (taken.insert(keyOf(candidate, false)).second) return candidate;
    }
}

void NameSpelling::finish() {
    decideVectors();
    renameLookAlikes();
    mapStarredNames();
    netNames_.clear();
    netNames_.shrink_to_fit();
}

void NameSpelling::decideVectors() {
    // Vectors of ports: every bit of a base, one direction, no scalar of it.
    std::unordered_map<std::string, bool> portBases;  // base to "mixed"
    std::unordered_set<std::string> scalarPorts;
    for (const Port& port : ports_) {
        if (busBitAt(port.name) == std::string_view::npos) scalarPorts.insert(port.name);
    }
    std::unordered_map<std::string, PinDirection> directions;
    for (const Port& port : ports_) {
        if (busBitAt(port.name) == std::string_view::npos) continue;
        const std::string base(baseOf(port.name));
        const auto [at, added] = directions.try_emplace(base, port.direction);
        bool& mixed = portBases[base];
        mixed = mixed || (!added && at->second != port.direction) || scalarPorts.count(base) != 0;
    }
    for (const auto& [base, mixed] : portBases) {
        if (!mixed) portVectors_.insert(base);
    }
    // Vectors of nets (those no port declares): no scalar net or port of the
    // base, no port vector of it.
    std::unordered_set<std::string> scalarNets;
    std::unordered_set<std::string> netBases;
    for (const std::string& net : netNames_) {
        if (portsOwnNet(net)) continue;
        if (busBitAt(net) == std::string_view::npos) {
            scalarNets.insert(net);
        } else {
            netBases.emplace(baseOf(net));
        }
    }
    for (const std::string& base : netBases) {
        if (scalarNets.count(base) == 0 && scalarPorts.count(base) == 0 &&
            portBases.count(base) == 0) {
            netVectors_.insert(base);
        }
    }
}

// One object a name: the ports first, then the nets in the DEF's order.
void NameSpelling::renameLookAlikes() {
    std::unordered_set<std::string> taken;
    for (const Port& port : ports_) taken.insert(keyOf(port.name, vectorBit(port.name, true)));
    std::unordered_set<std::string> seen;
    for (const std::string& net : netNames_) {
        if (portsOwnNet(net) && seen.insert(net).second) continue;
        if (taken.insert(keyOf(net, vectorBit(net, false))).second) continue;
        nets_.emplace(net, freeName(net, taken));
    }
}

// Names SPEF reads as *NAME_MAP indexes: through the map.
void NameSpelling::mapStarredNames() {
    for (const Port& port : ports_) {
        if (startsWithStar(port.name)) starred_.push_back(port.name);
    }
    for (const std::string& net : netNames_) {
        if (startsWithStar(this->net(net))) starred_.emplace_back(this->net(net));
    }
    for (const std::string& name : starred_) {
        if (mapIndexes_.count(name) != 0) continue;
        nameMap_.push_back(name);
        mapIndexes_.emplace(name, nameMap_.size());
    }
    starred_.clear();
}
