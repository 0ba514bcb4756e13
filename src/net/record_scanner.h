#ifndef VELMORA_RECORD_SCANNER_H_
#define VELMORA_RECORD_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/padded_word.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Bytes that must be readable after the last line feed given to a
/// RecordScanner: it reads 64 bytes from a line's start, and its users copy
/// short words in fixed 64-byte steps.
inline constexpr std::size_t kScannerPadding = 64;
/// And before the first line: it looks one byte back for a carriage return.
inline constexpr std::size_t kScannerLeadIn = 1;

/// Walks the words of one line in place, without allocating. Words are runs
/// of characters other than the space, exactly as get_word splits a line; the
/// line feed ends the line, and one carriage return right before it belongs
/// to the line end. The line must end with a line feed; kScannerLeadIn bytes
/// before it and kScannerPadding after it must be readable.
class RecordScanner {
  public:
    explicit RecordScanner(const char* line) : line_(line), p_(line) {
#if defined(__SSE2__)
        // Lines shorter than 64 bytes, nearly all of them: one pass of 16-byte
        // compares marks every space and the line feed, and each word is then
        // found with bit operations instead of a loop over its characters.
        std::uint64_t spaces = 0;
        std::uint64_t feeds = 0;
        for (int group = 0; group < 4; ++group) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16 * group));
            spaces |= maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))) << (16 * group);
            feeds |= maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))) << (16 * group);
        }
        if (feeds == 0) return;
        const int feed = __builtin_ctzll(feeds);
        // line[-1] may be the byte before the line, which must be readable.
        const int length = feed - ((feed != 0) & (line[feed - 1] == '\r'));
        const std::uint64_t wordBytes = ~spaces & ((std::uint64_t{1} << length) - 1);
        starts_ = wordBytes & ~(wordBytes << 1);
        ends_ = (wordBytes & ~(wordBytes >> 1)) << 1;
        lineEnd_ = std::uint64_t{1} << length;
        next_ = line + feed + 1;
#endif
    }

    /// The next word of the line, or an empty word at its end.
    PaddedWord word() {
        if (next_ == nullptr) return longLineWord();
        const int start = __builtin_ctzll(starts_ | lineEnd_);
        const int end = __builtin_ctzll(ends_ | lineEnd_);
        starts_ &= starts_ - 1;
        ends_ &= ends_ - 1;
        return {line_ + start, static_cast<std::size_t>(end - start)};
    }

    /// The start of the next line.
    const char* next() {
        if (next_ == nullptr) {
            while (*p_ != '\n') ++p_;
            next_ = p_ + 1;
        }
        return next_;
    }

  private:
#if defined(__SSE2__)
    static std::uint64_t maskOf(__m128i matches) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(matches));
    }
#endif

    // Lines of 64 bytes or more: one word at a time.
    PaddedWord longLineWord() {
        while (*p_ == ' ') ++p_;
        const char* const start = p_;
        while (*p_ != ' ' && *p_ != '\n') ++p_;
        const char* const end = p_ - ((*p_ == '\n') & (p_ != start) & (p_[-1] == '\r'));
        return {start, static_cast<std::size_t>(end - start)};
    }

    const char* line_;
    const char* p_;               // where longLineWord goes on
    const char* next_ = nullptr;  // set at once for a short line
    std::uint64_t starts_ = 0;    // bit i: a word starts at line_[i]
    std::uint64_t ends_ = 0;      // bit i: a word ends just before line_[i]
    std::uint64_t lineEnd_ = 0;   // the bit where the line's words end
};

#endif  // VELMORA_RECORD_SCANNER_H_
