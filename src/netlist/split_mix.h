#ifndef VELMORA_SPLIT_MIX_H_
#define VELMORA_SPLIT_MIX_H_

#include <cstdint>

/// splitmix64: tiny, fast and identical on every platform, unlike the
/// standard distributions, whose results the standard leaves open. The same
/// seed always gives the same numbers.
struct SplitMix64 {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
};

#endif  // VELMORA_SPLIT_MIX_H_
