#ifndef VELMORA_DESIGN_LARGE_TABLE_H_
#define VELMORA_DESIGN_LARGE_TABLE_H_

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

/// A zeroed array of trivial values that is read at random, such as a hash
/// table of a million names. Large ones sit on huge pages where the system
/// allows it: a random read then rarely misses the address cache as well.
template <typename T>
class LargeTable {
    static_assert(std::is_trivial_v<T>);

  public:
    LargeTable() = default;
    explicit LargeTable(std::size_t size) : size_(size) {
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        if (size * sizeof(T) < kHugePage) {  // small: no page of its own
            void* memory = std::calloc(std::max<std::size_t>(size, 1), sizeof(T));
            if (memory == nullptr) throw std::bad_alloc();
            data_.reset(static_cast<T*>(memory));
            return;
        }
        const std::size_t bytes = (size * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = std::aligned_alloc(kHugePage, bytes);
        if (memory == nullptr) throw std::bad_alloc();
        (void)::madvise(memory, bytes, MADV_HUGEPAGE);  // a hint
        std::memset(memory, 0, size * sizeof(T));
        data_.reset(static_cast<T*>(memory));
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

  private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T[], Free> data_;
    std::size_t size_ = 0;
};

#endif  // VELMORA_DESIGN_LARGE_TABLE_H_
