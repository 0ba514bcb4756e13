// Feeds arbitrary bytes to the LEF, DEF and Bookshelf readers. The input is
// cut at the first two NUL bytes into a LEF, a DEF and a Bookshelf .nets file
// (whose .nodes and .pl are fixed). Every input must give a net file or a
// clean DesignError; a net file given must be one the checker finds nothing in.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/net_checker.h"
#include "design/bookshelf_reader.h"
#include "design/cell_library.h"
#include "design/def_reader.h"
#include "design/design_error.h"
#include "design/lef_reader.h"
#include "memory_file.h"
#include "net/line_reader.h"
#include "support/output_buffer.h"

namespace {

// The fuzzer's own folder, for the Bookshelf files that name each other.
const std::string& scratchFolder() {
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::ofstream(pattern + "/d.aux") << "RowBasedPlacement : d.nodes d.nets d.pl\n";
        std::ofstream(pattern + "/d.nodes")
            << "UCLA nodes 1.0\nNumNodes : 3\na 2 2\nb 4 1\nt 0 0 terminal\n";
        std::ofstream(pattern + "/d.pl") << "UCLA pl 1.0\na 0 0 : N\nb 10.5 3 : FE\nt -1 7 : S\n";
        return pattern;
    }();
    return folder;
}

void expectCleanNetFile(const std::string& text) {
    const int fd = memoryFileWith(text);
    LineReader reader(fd, 4096, text.size() + 1);
    const auto result = checkNetFile(reader, "fuzz.net", [](const Finding&) { std::abort(); });
    if (result.failure || result.findings != 0) std::abort();
    ::close(fd);
}

template <typename Read>
void run(Read read) {
    OutputBuffer out(OutputBuffer::kInMemory, 4096);
    NetFileWriter writer(out);
    try {
        read(writer);
    } catch (const DesignError& error) {
        if (error.failure().reason.empty()) std::abort();
        return;
    }
    expectCleanNetFile(std::string(out.contents()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto first = input.find('\0');
    const auto second = first == std::string::npos ? first : input.find('\0', first + 1);
    const std::string lef = input.substr(0, first);
    const std::string def =
        first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string nets = second == std::string::npos ? "" : input.substr(second + 1);

    const int lefFd = memoryFileWith(lef);
    const int defFd = memoryFileWith(def);
    run([&](NetFileWriter& writer) {
        CellLibrary library;
        readLef("/proc/self/fd/" + std::to_string(lefFd), library);
        library.resolvePinLayers();
        // The netlist of what was read, written whole: every module ends.
        DesignNetlist netlist;
        RoutedWires routes;
        readDef("/proc/self/fd/" + std::to_string(defFd), library, writer, &netlist, &routes);
        // A route's figures: a length and vias on each layer, none negative.
        const std::size_t figures = routes.nets() * routes.layerCount;
        if (routes.length.size() != figures || routes.vias.size() != figures ||
            routes.viaSeries.size() != figures || routes.pins.size() != routes.nets()) {
            std::abort();
        }
        for (const std::vector<float>* values : {&routes.length, &routes.vias, &routes.viaSeries}) {
            for (const float value : *values) {
                if (!(value >= 0)) std::abort();
            }
        }
        OutputBuffer verilog(OutputBuffer::kInMemory);
        netlist.write(verilog, "fuzz");
        const std::string_view text = verilog.contents();
        if (text.rfind("module ", 0) != 0 || text.size() < 10 ||
            text.substr(text.size() - 10) != "endmodule\n") {
            std::abort();
        }
    });
    ::close(lefFd);
    ::close(defFd);

    std::ofstream(scratchFolder() + "/d.nets", std::ios::trunc) << nets;
    run([&](NetFileWriter& writer) { readBookshelf(scratchFolder() + "/d.aux", writer); });
    return 0;
}
