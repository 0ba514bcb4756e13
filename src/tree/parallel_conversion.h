#ifndef VELMORA_PARALLEL_CONVERSION_H_
#define VELMORA_PARALLEL_CONVERSION_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/failure.h"
#include "tree/net_to_tree.h"

/// Chunks hold about this many bytes of input: small enough that the few in
/// flight stay small even in the worst case (a line can grow about eightfold),
/// large enough that handing them between threads costs little. 256 KiB with
/// four in flight ran 7% faster than 128 KiB with eight.
inline constexpr std::size_t kDefaultChunkBytes = std::size_t{256} << 10;

/// Converts the net file open at `netFd` into tree text written to `tree`,
/// exactly as convertNetToTree does, with `jobs` threads (the caller's among
/// them) converting chunks of lines side by side. Pin numbers are what make
/// the conversion sequential; a cheap first pass over each chunk (tallyPins)
/// gives every chunk its starting counters, and the chunks' text is written in
/// order. At most a fixed number of chunks are in flight, so memory stays
/// bounded. Returns the first failure in file order, a failed write named by
/// the tree's path. Throws std::bad_alloc when memory runs out.
std::optional<Failure> convertInParallel(int netFd, const std::string& netPath,
                                         std::string_view circuitName, const TreeOutput& tree,
                                         PinCounters& counters, unsigned jobs,
                                         std::size_t chunkBytes = kDefaultChunkBytes,
                                         NetFileContent* content = nullptr);

#endif  // VELMORA_PARALLEL_CONVERSION_H_
