#ifndef VELMORA_DESIGN_NET_FILE_WRITER_H_
#define VELMORA_DESIGN_NET_FILE_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "design/pin_facts.h"
#include "net/first_word.h"
#include "support/failure.h"
#include "support/output_buffer.h"

/// What an import wrote, for its one-line summary.
struct ImportCounts {
    std::uint64_t nets = 0;
    std::uint64_t pins = 0;
    std::uint64_t netsWithoutDriver = 0;
    std::uint64_t netsWithSeveralDrivers = 0;
    std::vector<std::string> firstNetsWithoutDriver;  ///< up to kNamedNets of them
    std::string design;                               ///< the DEF's DESIGN name, if it has one
    /// Warnings of the readers (stale counts, skipped components), in order.
    std::vector<Failure> warnings;

    static constexpr std::size_t kNamedNets = 3;
};

/// Writes the nets of an imported design as net-file records, one net held at
/// a time: the net's first driver is its Source, written first; every other
/// pin is a Sink, in input order. Without a driver the first pin is the
/// Source. A net without pins is not written.
class NetFileWriter {
  public:
    /// `afterNet`, when given, runs after each net is written: it may throw
    /// to stop the reader that feeds this writer.
    explicit NetFileWriter(OutputBuffer& out, std::function<void()> afterNet = {})
        : out_(out), afterNet_(std::move(afterNet)) {}

    /// Also each pin's direction and layer, in the order the pins are written.
    void keepPinFactsIn(PinDirections& directions, PinLayers& layers,
                        PinReaches* reaches = nullptr) {
        directions_ = &directions;
        layers_ = &layers;
        reaches_ = reaches;
    }

    void beginNet(std::string_view name);
    /// A pin named "OWNER/PIN" ("OWNER" alone when `pin` is empty) at tree
    /// coordinates (x, y).
    void addPin(std::string_view owner, std::string_view pin, std::int32_t x, std::int32_t y,
                bool driver, PinDirection direction = PinDirection::unknown,
                std::int32_t layer = -1, PinReach reach = {});
    void endNet();

    /// The design's name, as its file gives it.
    void setDesign(std::string_view name) { counts_.design.assign(name); }

    /// A warning of the reader's, told once the import is over.
    void warn(Failure warning) { counts_.warnings.push_back(std::move(warning)); }

    const ImportCounts& counts() const { return counts_; }

  private:
    struct Pin {
        std::uint32_t nameEnd;
        std::int32_t x;
        std::int32_t y;
        bool driver;
        PinDirection direction;
        std::int32_t layer;
        PinReach reach;
    };

    void writePin(Keyword keyword, std::size_t index);

    OutputBuffer& out_;
    std::function<void()> afterNet_;
    std::string netName_;
    std::string pinNames_;  // the net's pin names, one after another
    std::vector<Pin> pins_;
    ImportCounts counts_;
    PinDirections* directions_ = nullptr;
    PinReaches* reaches_ = nullptr;
    PinLayers* layers_ = nullptr;
};

/// What an import read, for its one line on standard error.
std::string importSummary(const ImportCounts& counts);

#endif  // VELMORA_DESIGN_NET_FILE_WRITER_H_
