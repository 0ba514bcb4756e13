#include "design/name_table.h"

#include <stdexcept>

std::uint64_t NameTable::hashOf(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, then mixed for the low bits
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    hash ^= hash >> 32;
    return hash * 0x9e3779b97f4a7c15u;
}

std::uint32_t NameTable::find(std::string_view name) const {
    if (slots_.empty()) return kAbsent;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hashOf(name) >> 20 & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t number = slots_[slot];
        if (number == kAbsent || this->name(number) == name) return number;
    }
}

std::uint32_t NameTable::add(std::string_view name) {
    if (find(name) != kAbsent) return kAbsent;
    if (size() >= kAbsent - 1 || text_.size() + name.size() > UINT32_MAX) {
        throw std::length_error("too many names");
    }
    if ((size() + 1) * 2 > slots_.size()) grow();
    const auto number = size();
    text_.append(name);
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashOf(name) >> 20 & mask;
    while (slots_[slot] != kAbsent) slot = (slot + 1) & mask;
    slots_[slot] = number;
    return number;
}

void NameTable::grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 16 : slots_.size() * 2, kAbsent);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t number = 0; number < size(); ++number) {
        std::size_t slot = hashOf(name(number)) >> 20 & mask;
        while (slots[slot] != kAbsent) slot = (slot + 1) & mask;
        slots[slot] = number;
    }
    slots_ = std::move(slots);
}
