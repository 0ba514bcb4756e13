#include "support/failure.h"

#include <cstdio>

void reportFailure(const ConversionFailure& failure) {
    std::fprintf(stderr, "velmora: %s", failure.file.c_str());
    if (failure.line != 0)
        std::fprintf(stderr, ":%llu", static_cast<unsigned long long>(failure.line));
    std::fputs(": ", stderr);
    std::fwrite(failure.reason.data(), 1, failure.reason.size(), stderr);
    std::fputc('\n', stderr);
}
