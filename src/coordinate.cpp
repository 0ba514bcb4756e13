/*
 * Holds the out-of-line half of number reading: the exponent suffix, and strtod for words that the
 * header's inline fast path declines.
 */
#include "coordinate.h"

#include <cstdlib>
#include <string>

void coordinate_detail::readExponent(const char*& p, const char* end, long& exponent) {
    const char* q = p + 1;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = (*q++ == '-');
    if (q == end || digitAt(q) > 9) return;
    long value = 0;
    for (; q != end && digitAt(q) <= 9; ++q) {
        if (value < 100000) value = value * 10 + digitAt(q);  // far outside the fast range anyway
    }
    // Added, because the fraction digits have already lowered it: "1.25e3" arrives with mantissa
    // 125 and exponent -2 and leaves with 1, so 125 * 10.
    exponent += negative ? -value : value;
    p = q;
}

double coordinate_detail::strtodOf(std::string_view word) {
    // strtod needs a terminated string; most words fit on the stack.
    char small[64];
    if (word.size() < sizeof small) {
        word.copy(small, word.size());
        small[word.size()] = '\0';
        return std::strtod(small, nullptr);
    }
    const std::string copy(word);
    return std::strtod(copy.c_str(), nullptr);
}

double parse_real(std::string_view word) {
    const auto fast = parse_plain_decimal(word);
    return fast ? *fast : coordinate_detail::strtodOf(word);
}
