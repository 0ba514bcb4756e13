// Writes the tables of optimal small-net topologies that velmora's Steiner
// trees look up: `generate_steiner_tables MAXPINS OUT`, MAXPINS from 4 to 9.
// The same arguments always give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <thread>

#include "routing/steiner_table_format.h"
#include "routing/steiner_table_writer.h"

int main(int argc, char** argv) {
    const unsigned maxPins = argc == 3 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
    if (maxPins < steiner_table::kFirstPins || maxPins > steiner_table::kMostPins) {
        std::fprintf(stderr, "usage: generate_steiner_tables MAXPINS OUT (MAXPINS from %u to %u)\n",
                     steiner_table::kFirstPins, steiner_table::kMostPins);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = steinerTableBytes(maxPins, std::thread::hardware_concurrency(), [](unsigned n) {
            std::fprintf(stderr, "generate_steiner_tables: %u pins done\n", n);
        });
    } catch (const std::exception& error) {  // a batch that threw, handed back
        std::fprintf(stderr, "generate_steiner_tables: %s\n", error.what());
        return 2;
    }
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "generate_steiner_tables: cannot write %s\n", argv[2]);
        return 2;
    }
    std::fprintf(stderr, "generate_steiner_tables: %zu bytes\n", bytes.size());
    return 0;
}
