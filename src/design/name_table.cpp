/*
 * Finds names by linear probing in a power-of-two table, where the low hash bits choose the first
 * slot and the high 32 are compared before any text is read. Names are never removed and at most
 * half the slots are filled, so a probe always ends at an empty slot.
 */
#include "design/name_table.h"

#include <stdexcept>

namespace {

std::uint64_t tagOf(std::uint64_t hash) {
    return hash & 0xFFFFFFFF00000000u;
}

}  // namespace

std::uint64_t NameTable::hashOf(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, then mixed for the high bits
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    hash ^= hash >> 29;
    return hash * 0x9e3779b97f4a7c15u;
}

std::uint32_t NameTable::candidate(std::uint64_t hash) const {
    if (slots_.empty()) return kAbsent;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = slots_[slot];
        if (entry == 0) return kAbsent;
        if (tagOf(entry) == tagOf(hash)) return static_cast<std::uint32_t>(entry) - 1;
    }
}

std::uint32_t NameTable::find(std::string_view name, std::uint64_t hash) const {
    if (slots_.empty()) return kAbsent;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = slots_[slot];
        if (entry == 0) return kAbsent;
        const auto number = static_cast<std::uint32_t>(entry) - 1;
        if (tagOf(entry) == tagOf(hash) && this->name(number) == name) return number;
    }
}

std::uint32_t NameTable::add(std::string_view name, std::uint64_t hash) {
    if (find(name, hash) != kAbsent) return kAbsent;
    if (size() >= kAbsent - 1 || text_.size() + name.size() > UINT32_MAX) {
        throw std::length_error("too many names");
    }
    // With 16 slots the ninth name doubles the table. This must come before the name is counted
    // below: grow() places every counted name, and place() would then enter this one twice.
    if ((std::size_t{size()} + 1) * 2 > slots_.size()) grow();
    const auto number = size();
    text_.append(name);
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    place(hash, number);
    return number;
}

void NameTable::reserve(std::uint32_t count) {
    // At least two slots a name, as add() keeps it: a count of 100 gives 256 slots.
    std::size_t slots = 16;
    while (slots < 2 * std::size_t{count}) slots *= 2;
    if (slots <= slots_.size()) return;
    slots_ = LargeTable<std::uint64_t>(slots);
    for (std::uint32_t number = 0; number < size(); ++number) place(hashOf(name(number)), number);
    starts_.reserve(count + 1);
}

// Does not look for duplicates and needs an empty slot, or the probe would never end; callers
// ensure both.
void NameTable::place(std::uint64_t hash, std::uint32_t number) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = tagOf(hash) | (std::uint64_t{number} + 1);
}

void NameTable::grow() {
    // The new table starts zeroed, so every name is hashed and placed again; numbers and text stay
    // as they are.
    slots_ = LargeTable<std::uint64_t>(slots_.empty() ? 16 : slots_.size() * 2);
    for (std::uint32_t number = 0; number < size(); ++number) place(hashOf(name(number)), number);
}
