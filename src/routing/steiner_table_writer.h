#ifndef VELMORA_ROUTING_STEINER_TABLE_WRITER_H_
#define VELMORA_ROUTING_STEINER_TABLE_WRITER_H_

#include <cstdint>
#include <functional>
#include <vector>

/// The tables of optimal topologies for kFirstPins .. maxPins pins, in the
/// format of steiner_table_format.h, worked out with `threads` threads; the
/// same for any number of threads. `progress` is told each size as it is done.
std::vector<std::uint8_t> steinerTableBytes(unsigned maxPins, unsigned threads,
                                            const std::function<void(unsigned)>& progress = {});

#endif  // VELMORA_ROUTING_STEINER_TABLE_WRITER_H_
