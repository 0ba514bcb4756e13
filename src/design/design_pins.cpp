/*
 * Gathers the pins of a DEF by running the ordinary net-file writer into memory, then matches them
 * against the nets of a circuit. readPinFacts fills a DesignPins, which a PinLayerCursor then
 * borrows by reference, so it must outlive the cursor and stay unchanged. For each net the caller
 * calls next, and after the last one finish, which reports what was left unpaired.
 */
#include "design/design_pins.h"

#include <stdexcept>

#include "design/def_reader.h"
#include "design/design_error.h"
#include "design/net_file_writer.h"
#include "support/circuit_files.h"
#include "support/output_buffer.h"

std::optional<Failure> readPinFacts(const std::string& design, const CellLibrary& library,
                                    DesignPins& pins, RoutedWires* routes) {
    try {
        // The net text is made and dropped net by net: only the pins' facts are kept.
        OutputBuffer text(OutputBuffer::kInMemory);
        // Offsets in firstPin count from 0, so earlier contents must go first. After a failure,
        // pins may hold only part of the design.
        pins = DesignPins{};
        std::size_t pinsBefore = 0;
        const auto afterNet = [&text, &pins, &pinsBefore] {
            // "NET NAME\n..." is the record just written.
            const std::string_view record(text.contents());
            const std::size_t space = record.find(' ');
            const std::size_t end = record.find('\n');
            // For "NET clk\n", space is 3 and end is 7, so the name is the 3 characters from 4.
            pins.nets.emplace_back(record.substr(space + 1, end - space - 1));
            // Nets of 3 and 2 pins get firstPin 0 and 3; pinsOf takes the last net's end from
            // layers.size().
            pins.firstPin.push_back(pinsBefore);
            pinsBefore = pins.layers.size();
            text.clear();
        };
        NetFileWriter writer(text, afterNet);
        writer.keepPinFactsIn(pins.directions, pins.layers, &pins.reaches);
        readDef(design, library, writer, nullptr, routes);
        pins.design = writer.counts().design;
    } catch (const DesignError& error) {
        return error.failure();
    } catch (const std::length_error&) {
        return Failure{design, 0, "too many names to hold"};
    }
    return std::nullopt;
}

std::size_t PinLayerCursor::find(const std::string& name) {
    // The DEF's order is the net file's, but for a DEF that lists its nets
    // otherwise: then they are found by name.
    if (next_ < pins_.nets.size() && !used_[next_] && pins_.nets[next_] == name) return next_++;
    // Built at the first mismatch only. The keys view the strings in pins_.nets, and emplace keeps
    // the first of equal names.
    if (byName_.empty()) {
        for (std::size_t k = 0; k < pins_.nets.size(); ++k) byName_.emplace(pins_.nets[k], k);
    }
    const auto found = byName_.find(name);
    return found == byName_.end() ? SIZE_MAX : found->second;
}

std::string PinLayerCursor::askTheDesign() const {
    return ": is it the design " + circuitName_ + " was imported from?";
}

const std::int16_t* PinLayerCursor::next(const NamedTree& net, std::optional<Failure>& failure) {
    const std::size_t k = find(net.name);
    if (k == SIZE_MAX || used_[k]) {
        failure = Failure{design_, 0,
                          "has no net " + net.name + " of " + netPathOf(circuitName_) +
                              (k == SIZE_MAX ? "" : " again") + askTheDesign()};
        return nullptr;
    }
    if (pins_.pinsOf(k) != net.pinNames.size()) {
        failure = Failure{design_, 0,
                          "net " + net.name + " has " + std::to_string(pins_.pinsOf(k)) +
                              (pins_.pinsOf(k) == 1 ? " pin" : " pins") + ", not the " +
                              std::to_string(net.pinNames.size()) + " of " +
                              netPathOf(circuitName_) + askTheDesign()};
        return nullptr;
    }
    // Marked only once name and pin count agree. first_ also positions directions() and reaches(),
    // so they follow the last successful pairing.
    used_[k] = true;
    first_ = pins_.firstPin[k];
    return pins_.layers.data() + first_;
}

// Names the first unpaired net in the DEF's order.
std::optional<Failure> PinLayerCursor::finish() const {
    for (std::size_t k = 0; k < used_.size(); ++k) {
        if (!used_[k]) {
            return Failure{design_, 0,
                           "has net " + pins_.nets[k] + ", which " + netPathOf(circuitName_) +
                               " has not" + askTheDesign()};
        }
    }
    return std::nullopt;
}
