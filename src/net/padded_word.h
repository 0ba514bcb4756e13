#ifndef VELMORA_NET_PADDED_WORD_H_
#define VELMORA_NET_PADDED_WORD_H_

#include <cstddef>
#include <string_view>

class RecordScanner;

/// A word of a line as the record scanner hands it out, inside a block that
/// keeps at least 64 readable bytes after it: the fast readers may load whole
/// 8- and 16-byte groups past its end. Only the scanner makes them, so a word
/// of any other origin goes to the readers that take a std::string_view,
/// which never read past its end.
class PaddedWord {
  public:
    operator std::string_view() const { return {data_, size_}; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    friend class RecordScanner;
    friend struct PaddedCopy;
    PaddedWord(const char* data, std::size_t size) : data_(data), size_(size) {}

    const char* data_;
    std::size_t size_;
};

/// A short word copied into a padded buffer of its own, for the readers that
/// take any std::string_view: `fits` is false for words too long to copy.
struct PaddedCopy {
    static constexpr std::size_t kRoom = 64;
    explicit PaddedCopy(std::string_view word) : fits(word.size() + kRoom <= sizeof buffer) {
        if (fits) {
            for (std::size_t i = 0; i < word.size(); ++i) buffer[i] = word[i];
        }
        size = word.size();
    }
    PaddedWord word() const { return {buffer, size}; }

    char buffer[2 * kRoom] = {};
    std::size_t size = 0;
    bool fits;
};

#endif  // VELMORA_NET_PADDED_WORD_H_
