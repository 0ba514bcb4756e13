#ifndef VELMORA_DESIGN_DEF_READER_H_
#define VELMORA_DESIGN_DEF_READER_H_

#include <string>

#include "design/cell_library.h"
#include "design/design_netlist.h"
#include "design/net_file_writer.h"

/// Reads the placed design in the DEF file at `path`, with the cells of
/// `library`, and hands its signal nets to `writer` as they come, at exact
/// tree coordinates (see README: Importing placed designs). Memory holds the
/// components and top-level pins, never more than one net. Throws DesignError
/// on any fault, naming the file and line.
/// With `netlist`, also gathers the design's structural netlist there.
void readDef(const std::string& path, const CellLibrary& library, NetFileWriter& writer,
             DesignNetlist* netlist = nullptr);

#endif  // VELMORA_DESIGN_DEF_READER_H_
