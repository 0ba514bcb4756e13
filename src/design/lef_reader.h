#ifndef VELMORA_DESIGN_LEF_READER_H_
#define VELMORA_DESIGN_LEF_READER_H_

#include <string>

#include "design/cell_library.h"

/// Reads the LEF file at `path` into `library`: its MACROs (SIZE, ORIGIN and
/// PINs with DIRECTION, USE and the shapes of their PORTs), its LAYERs' wire
/// values and its UNITS; everything else is skipped. Throws DesignError on a
/// fault, naming the file and line: a file that cannot be read, a number that
/// is not one, a file that ends inside a statement or block. A MACRO defined
/// again keeps its first definition: one warning per file counts those that
/// differ.
void readLef(const std::string& path, CellLibrary& library);

#endif  // VELMORA_DESIGN_LEF_READER_H_
