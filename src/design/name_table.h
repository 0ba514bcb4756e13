#ifndef VELMORA_DESIGN_NAME_TABLE_H_
#define VELMORA_DESIGN_NAME_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Names numbered 0, 1, 2, ... in the order they are added, held compactly for
/// the millions of components of a placed design: the text in one arena, and
/// an open-addressing table of numbers (about 20 bytes a name beyond its text).
class NameTable {
  public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    /// The number of `name`, or kAbsent.
    std::uint32_t find(std::string_view name) const;

    /// Adds `name` and returns its number, or kAbsent when it is there already.
    /// Throws std::length_error past 2^32 - 2 names or 4 GiB of text.
    std::uint32_t add(std::string_view name);

    std::string_view name(std::uint32_t number) const {
        return {text_.data() + starts_[number], starts_[number + 1] - starts_[number]};
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(starts_.size() - 1); }

  private:
    static std::uint64_t hashOf(std::string_view name);
    void grow();

    std::string text_;
    std::vector<std::uint32_t> starts_{0};  // name i is text_[starts_[i], starts_[i + 1])
    std::vector<std::uint32_t> slots_;      // numbers, kAbsent for an empty slot
};

#endif  // VELMORA_DESIGN_NAME_TABLE_H_
