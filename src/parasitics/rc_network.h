#ifndef VELMORA_PARASITICS_RC_NETWORK_H_
#define VELMORA_PARASITICS_RC_NETWORK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A net's parasitics as resistors between numbered nodes, each node with
/// its capacitance: what velmora writes as SPEF (a tree's wire) and what it
/// reads back from any SPEF (a tree or a mesh).
struct RcNetwork {
    struct Resistor {
        std::size_t from, to;
        double ohms;
    };
    std::vector<Resistor> resistors;
    std::vector<double> capacitance;  ///< fF at each node
};

/// The arrays the Elmore delay works in, kept from net to net with their room.
struct ElmoreWork {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> fill;
    std::vector<std::pair<std::size_t, double>> adjacent;
    std::vector<double> distance;
    std::vector<bool> settled;
    std::vector<std::size_t> order;
    std::vector<std::size_t> parent;
    std::vector<double> edge;  ///< the resistor from a node's parent
    std::vector<double> below;
};

/// The Elmore delay (ps) at each node of `network` from `root`, over the tree
/// of least-resistance paths (Dijkstra on resistance, ties to the node of
/// the lower number; on a tree, the tree itself), each node carrying its
/// capacitance and `load[i]` fF more (none where `load` is shorter): the
/// sum over the path's resistors of R times all the capacitance below it.
/// NaN at a node the root does not reach. Fails when a delay overflows to
/// infinity (values in a wrong unit), naming no net: the caller does.
std::optional<std::string> elmoreDelays(const RcNetwork& network, std::size_t root,
                                        const std::vector<double>& load, ElmoreWork& work,
                                        std::vector<double>& delay);

#endif  // VELMORA_PARASITICS_RC_NETWORK_H_
