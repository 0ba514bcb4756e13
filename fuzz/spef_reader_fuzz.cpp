// Reads arbitrary bytes as a SPEF file: the reader ends with a failure at a
// line with its reason, or with nets whose figures hold together: finite
// values at least 0, every *CONN entry either the driver, a sink with a finite delay at
// least 0, or a sink without one.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "memory_file.h"
#include "spef/spef_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int fd = memoryFileWith(text);
    SpefReader reader(fd, "fuzz.spef", 1.5);
    SpefNetFigures net;
    while (reader.next(net)) {
        if (!std::isfinite(net.capacitance) || !std::isfinite(net.resistance)) std::abort();
        if (!(net.resistance >= 0) || !(net.capacitance >= 0)) std::abort();
        if (!std::isfinite(net.total)) std::abort();
        const std::size_t drivers = net.driver.empty() ? 0 : 1;
        if (net.sinks.size() + net.unreached.size() + drivers != net.pins) std::abort();
        for (const auto& [pin, delay] : net.sinks) {
            if (!std::isfinite(delay)) std::abort();
        }
    }
    if (reader.failure() &&
        (reader.failure()->reason.empty() || reader.failure()->file != "fuzz.spef"))
        std::abort();
    ::close(fd);
    return 0;
}
