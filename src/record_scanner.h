#ifndef VELMORA_RECORD_SCANNER_H_
#define VELMORA_RECORD_SCANNER_H_

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Bytes that must be readable after the last line feed given to a
/// RecordScanner: it reads whole 16-byte groups at a time, and its users copy
/// short words in fixed 64-byte steps.
inline constexpr std::size_t kScannerPadding = 64;
/// And before the first line: it looks one byte back for a carriage return.
inline constexpr std::size_t kScannerLeadIn = 1;

/// Walks the words of whole lines in place, without allocating. Words are runs
/// of characters other than the space, exactly as get_word splits a line; the
/// line feed ends the line, and one carriage return right before it belongs
/// to the line end. Every line must end with a line feed; kScannerLeadIn bytes
/// before the first line and kScannerPadding after the last must be readable.
class RecordScanner {
  public:
    explicit RecordScanner(const char* position) : p_(position) {}

    /// The next word of the current line, or an empty view at its end.
    std::string_view word() {
        while (*p_ == ' ') ++p_;
        const char* const start = p_;
        p_ = findSpaceOrLineFeed(p_);
        // Without branches: whether a word ends its line is hard to predict.
        // end[-1] may be the byte before the line, which must be readable.
        const char* const end = p_ - ((*p_ == '\n') & (p_ != start) & (p_[-1] == '\r'));
        return {start, static_cast<std::size_t>(end - start)};
    }

    /// Moves to the start of the next line.
    void skipLine() {
        while (*p_ != '\n') ++p_;
        ++p_;
    }

    const char* position() const { return p_; }

    /// The first space or line feed at or after `p`.
    static const char* findSpaceOrLineFeed(const char* p) {
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i lineFeed = _mm_set1_epi8('\n');
        for (;; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, lineFeed))));
            if (found != 0) return p + __builtin_ctz(found);
        }
#else
        while (*p != ' ' && *p != '\n') ++p;
        return p;
#endif
    }

  private:
    const char* p_;
};

#endif  // VELMORA_RECORD_SCANNER_H_
