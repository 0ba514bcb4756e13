#ifndef VELMORA_DESIGN_NAME_TABLE_H_
#define VELMORA_DESIGN_NAME_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design/large_table.h"

/// Names numbered 0, 1, 2, ... in the order they are added, held compactly for
/// the millions of components of a placed design: the text in one arena, and
/// an open-addressing table of numbers tagged with their hash, so that a
/// look-up touches a name's text only when the tags agree (about 28 bytes a
/// name beyond its text).
class NameTable {
  public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    /// The number of `name`, or kAbsent.
    std::uint32_t find(std::string_view name) const { return find(name, hashOf(name)); }
    std::uint32_t find(std::string_view name, std::uint64_t hash) const;

    static std::uint64_t hashOf(std::string_view name);

    /// For look-ups in batches, where each step's memory is fetched for all
    /// names before the next step needs it: the slot of `hash`, then the
    /// first number whose tag matches (maybe another name's), then its text.
    void prefetchSlot(std::uint64_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    std::uint32_t candidate(std::uint64_t hash) const;
    void prefetchStart(std::uint32_t number) const { __builtin_prefetch(&starts_[number]); }
    void prefetchText(std::uint32_t number) const {
        __builtin_prefetch(text_.data() + starts_[number]);
    }

    /// Adds `name` and returns its number, or kAbsent when it is there already.
    /// Throws std::length_error past 2^32 - 2 names or 4 GiB of text.
    std::uint32_t add(std::string_view name) { return add(name, hashOf(name)); }
    std::uint32_t add(std::string_view name, std::uint64_t hash);

    /// Makes room for `count` names in all (a hint: more may come).
    void reserve(std::uint32_t count);

    std::string_view name(std::uint32_t number) const {
        return {text_.data() + starts_[number], starts_[number + 1] - starts_[number]};
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(starts_.size() - 1); }

  private:
    void grow();
    void place(std::uint64_t hash, std::uint32_t number);

    std::string text_;
    std::vector<std::uint32_t> starts_{0};  // name i is text_[starts_[i], starts_[i + 1])
    // Number + 1 in the low half (0: an empty slot), the hash's top half above.
    LargeTable<std::uint64_t> slots_;
};

#endif  // VELMORA_DESIGN_NAME_TABLE_H_
