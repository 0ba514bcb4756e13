/*
 * Holds one net at a time and writes it as a record only when it is complete, since the source
 * line comes first while the driver may be the last pin added. The calls run beginNet, addPin for
 * each pin, then endNet, which picks the source, updates the counts and sends the pins through
 * writePin. The counts gathered over the nets become one line of text in importSummary.
 */
#include "design/net_file_writer.h"

#include "net/first_word.h"

#include "design/design_number.h"
#include "design/net_coordinate_writer.h"
#include "design/orientation.h"

void NetFileWriter::beginNet(std::string_view name) {
    netName_.assign(name);
    pinNames_.clear();
    pins_.clear();
}

void NetFileWriter::addPin(std::string_view owner, std::string_view pin, std::int32_t x,
                           std::int32_t y, bool driver, PinDirection direction, std::int32_t layer,
                           PinReach reach) {
    // The names share one string and a pin keeps only the end of its own: "u1/A" and then "clk"
    // give the ends 4 and 7.
    pinNames_.append(owner);
    if (!pin.empty()) {
        pinNames_.push_back('/');
        pinNames_.append(pin);
    }
    pins_.push_back(
        {static_cast<std::uint32_t>(pinNames_.size()), x, y, driver, direction, layer, reach});
}

void NetFileWriter::writePin(Keyword keyword, std::size_t index) {
    // A name begins where the pin added before it ends, whatever the order of writing.
    const std::uint32_t begin = index == 0 ? 0 : pins_[index - 1].nameEnd;
    out_.append(keywordText(keyword));
    out_.append(" ");
    out_.append(std::string_view(pinNames_).substr(begin, pins_[index].nameEnd - begin));
    char* const start = out_.reserve(2 * kNetCoordinateRoom + 2);
    char* at = start;
    *at++ = ' ';
    at = writeNetCoordinate(at, pins_[index].x);
    *at++ = ' ';
    at = writeNetCoordinate(at, pins_[index].y);
    *at++ = '\n';
    out_.commit(at);
    // Pushed here and not in addPin, so that the entries follow the written order, source first.
    if (directions_ != nullptr) directions_->push_back(pins_[index].direction);
    if (layers_ != nullptr) layers_->push_back(static_cast<std::int16_t>(pins_[index].layer));
    if (reaches_ != nullptr) reaches_->push_back(pins_[index].reach);
}

void NetFileWriter::endNet() {
    if (pins_.empty()) return;
    std::size_t source = pins_.size();
    std::uint64_t drivers = 0;
    for (std::size_t i = 0; i < pins_.size(); ++i) {
        if (!pins_[i].driver) continue;
        // Drivers at 1 and 3 leave the source at 1 and the count at 2.
        if (drivers++ == 0) source = i;
    }
    if (drivers == 0) {
        source = 0;
        // Compares the count before this net, so the first three such nets are named and later
        // ones only counted.
        if (counts_.netsWithoutDriver++ < ImportCounts::kNamedNets) {
            counts_.firstNetsWithoutDriver.push_back(netName_);
        }
    } else if (drivers > 1) {
        ++counts_.netsWithSeveralDrivers;
    }
    ++counts_.nets;
    counts_.pins += pins_.size();
    out_.append(keywordText(Keyword::net));
    out_.append(" ");
    out_.append(netName_);
    out_.append("\n");
    writePin(Keyword::source, source);
    for (std::size_t i = 0; i < pins_.size(); ++i) {
        if (i != source) writePin(Keyword::sink, i);
    }
    out_.append(keywordText(Keyword::endnet));
    out_.append("\n");
    // Runs once the record and counts are complete, so a throw leaves neither half done.
    if (afterNet_) afterNet_();
}

std::string importSummary(const ImportCounts& counts) {
    std::string line = "read " + std::to_string(counts.nets) +
                       (counts.nets == 1 ? " net" : " nets") + " with " +
                       std::to_string(counts.pins) + (counts.pins == 1 ? " pin" : " pins");
    if (counts.netsWithoutDriver != 0) {
        line += "; " + std::to_string(counts.netsWithoutDriver) +
                (counts.netsWithoutDriver == 1 ? " net" : " nets") +
                " without a driver (first pin taken as the source: ";
        for (std::size_t i = 0; i < counts.firstNetsWithoutDriver.size(); ++i) {
            line += (i == 0 ? "" : ", ") + counts.firstNetsWithoutDriver[i];
        }
        // Five nets counted with three named end in ", ...)".
        line += counts.netsWithoutDriver > counts.firstNetsWithoutDriver.size() ? ", ...)" : ")";
    }
    if (counts.netsWithSeveralDrivers != 0) {
        line += "; " + std::to_string(counts.netsWithSeveralDrivers) +
                (counts.netsWithSeveralDrivers == 1 ? " net" : " nets") +
                " with more than one driver (the first is the source)";
    }
    return line;
}
