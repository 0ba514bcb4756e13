#ifndef VELMORA_SPEF_SPEF_READER_H_
#define VELMORA_SPEF_SPEF_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parasitics/net_comparison.h"
#include "parasitics/rc_network.h"
#include "support/block_lines.h"
#include "support/failure.h"
#include "support/input_stream.h"

/// One *D_NET of a SPEF file, in the figures --compare-spef compares.
/// Names are as the analyser reads them: the *NAME_MAP's names in place of
/// their indexes, backslash escapes dropped but those of brackets (`a\.b`
/// is `a.b`; `a\[1\]`, a name, stays apart from `a[1]`, a bus bit), an
/// instance's pin written INST:PIN whatever the file's *DELIMITER. Its C is
/// every capacitance of its *CAP section, a coupling one counted in full;
/// its sinks in *CONN order.
using SpefNetFigures = MeasuredNet;

/// Reads a SPEF file (IEEE 1481-1998, 1999 or 2009, plain or gzip) one *D_NET
/// at a time, in memory bounded by the largest net (and the *NAME_MAP, which
/// names must be resolved with). Reads the header's *DELIMITER, *C_UNIT (FF,
/// PF, NF, UF) and *R_UNIT (OHM, KOHM); takes the middle of a triplet
/// value (a:b:c, three numbers); skips *PORTS, *POWER_NETS, *GROUND_NETS, *INDUC and the
/// attributes of *CONN entries; counts *R_NET reduced nets and skips them.
/// One entry a line, as extractors and analysers write them; "//" starts a
/// comment. A value beyond 1e30 fF or ohm is an error, so that every figure
/// is finite, as is a negative one. Refused too: a file that does not start
/// with *SPEF or holds no net, a net before *C_UNIT and *R_UNIT, an unknown
/// keyword between nets (a cut file), a *NAME_MAP index or a *CONN pin given
/// twice, a carriage return that does not end a line. A UTF-8 byte-order
/// mark is skipped.
///
/// A sink's delay is the Elmore delay from the driver (the first *CONN
/// entry that drives: "*I PIN O", or a port "*P PORT I") over the tree of
/// least-resistance paths through the net's resistors (Dijkstra on
/// resistance, ties by the order in which the nodes first appear), each node
/// carrying its own capacitance and each sink `sinkLoad` fF more.
class SpefReader {
  public:
    SpefReader(int fd, std::string path, double sinkLoad);

    /// The next net into `net`; false at the end, or on a failure.
    bool next(SpefNetFigures& net);

    /// What was wrong, at its line: a malformed entry, a name missing from
    /// the *NAME_MAP, a file cut short.
    const std::optional<Failure>& failure() const { return failure_; }

    std::uint64_t reducedNets() const { return reducedNets_; }
    /// The nets whose *D_NET total differs from the sum of their *CAP
    /// values by more than 1%, and the first of them in words.
    std::uint64_t wrongTotals() const { return wrongTotals_; }
    const std::string& firstWrongTotal() const { return firstWrongTotal_; }
    /// The header's *DESIGN, without its quotes; empty when it has none.
    const std::string& design() const { return design_; }
    const std::string& path() const { return path_; }

  private:
    using Words = std::vector<std::string_view>;
    bool nextLine();
    bool fail(std::string reason);
    bool header();
    bool readNet(SpefNetFigures& net);
    bool skipToEnd(std::string_view what);
    bool nodeName(std::string_view word, std::string& name);
    bool node(std::string_view word, std::uint32_t& index);
    bool value(std::string_view word, double scale, double& result);
    bool unitsKnown();
    void noteTotal(const SpefNetFigures& net);
    bool connection(std::string_view keyword);
    bool capacitor(SpefNetFigures& net);
    bool resistor(SpefNetFigures& net);
    enum class Section { head, conn, cap, res, skipped };
    bool measure(SpefNetFigures& net);

    BlockLines lines_;
    std::string path_;
    double sinkLoad_;
    std::uint64_t line_ = 0;
    std::optional<Failure> failure_;
    std::unordered_map<std::string, std::string> nameMap_;  // "*N" to its name, unescaped
    char delimiter_ = ':';
    double capacitanceScale_ = 1;  // to fF
    double resistanceScale_ = 1;   // to ohm
    std::uint64_t reducedNets_ = 0;
    std::uint64_t nets_ = 0;  // *D_NET nets begun
    bool started_ = false;    // the first line was read
    bool capacitanceUnit_ = false;
    bool resistanceUnit_ = false;
    std::string design_;
    std::uint64_t wrongTotals_ = 0;
    std::string firstWrongTotal_;
    Words words_;  // of the line read last, into block_

    // The net being read, kept from net to net with their room.
    struct Coupling {
        std::uint32_t a, b;
        double femtofarads;
    };
    struct Connection {
        std::uint32_t node;
        bool drives;
        std::string name;
    };
    std::unordered_map<std::string, std::uint32_t> nodes_;
    RcNetwork network_;           // the net's nodes' capacitance and its resistors
    std::vector<bool> attached_;  // named in *CONN or *RES: the net's own node
    std::vector<double> load_;
    ElmoreWork elmore_;
    std::vector<double> delay_;
    std::vector<Coupling> couplings_;
    std::vector<Connection> connections_;
    std::string scratch_;
};

#endif  // VELMORA_SPEF_SPEF_READER_H_
