#ifndef VELMORA_TREE_LINE_CHUNK_H_
#define VELMORA_TREE_LINE_CHUNK_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "net/record_scanner.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "tree/net_to_tree.h"

/// A run of whole lines of a net file converted apart from the rest, on a
/// worker thread, by the parallel conversions: its own copy of the lines, the
/// counters it starts from (a count of the pins before it gives them), and
/// its tree text or failure.
struct LineChunk {
    std::vector<char> bytes;  // lead-in, the lines, padding for the scanner
    std::size_t size = 0;
    std::uint64_t lineBefore = 0;
    PinCounters start;
    PinCounters end;  // as the conversion of this chunk left them
    OutputBuffer tree{OutputBuffer::kInMemory, OutputBuffer::kMaxReserve};  // grows to fit
    std::optional<Failure> failure;

    std::string_view lines() const { return {bytes.data() + kScannerLeadIn, size}; }

    /// Holds `first` and then `second` (whole lines, either may be empty) as
    /// its lines, after line `lineBefore` and from `counters`; both are moved
    /// past them by a count of their lines and pins. Clears what a previous
    /// use left.
    void take(std::string_view first, std::string_view second, std::uint64_t& lineBefore,
              PinCounters& counters) {
        size = first.size() + second.size();
        bytes.resize(kScannerLeadIn + size + kScannerPadding);
        bytes[0] = '\n';
        // std::copy, as either part may be empty, with no data at all.
        std::copy(first.begin(), first.end(), bytes.begin() + kScannerLeadIn);
        std::copy(second.begin(), second.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(kScannerLeadIn + first.size()));
        this->lineBefore = lineBefore;
        start = counters;
        tree.clear();
        failure.reset();
        const PinTally tally = tallyPins(lines());
        lineBefore += tally.lines;
        counters = countersAfter(counters, tally);
    }
};

#endif  // VELMORA_TREE_LINE_CHUNK_H_
