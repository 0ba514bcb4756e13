/*
 * Appends the circuit, column and empty lines that TreeFileReader::readHeader expects back.
 */
#include "tree/tree_file.h"

namespace tree_file {

void writeHeader(std::string_view circuitName, OutputBuffer& out) {
    out.append(kCircuit);
    out.append(circuitName);
    out.append("\n");
    out.append(kColumns);
    out.append("\n\n");
}

}  // namespace tree_file
