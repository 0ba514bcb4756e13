#ifndef VELMORA_DESIGN_DEF_READER_H_
#define VELMORA_DESIGN_DEF_READER_H_

#include <string>

#include "design/cell_library.h"
#include "design/design_netlist.h"
#include "design/net_file_writer.h"
#include "design/routed_wires.h"

/// Reads the placed design in the DEF file at `path`, with the cells of
/// `library`, and hands its signal nets to `writer` as they come, at exact
/// tree coordinates (see README: Importing placed designs). Memory holds the
/// components and top-level pins, never more than one net. Throws DesignError
/// on any fault, naming the file and line.
/// With `netlist`, also gathers the design's structural netlist there; with
/// `routes`, the routed wire of each net it writes (reading the DEF's VIAS).
void readDef(const std::string& path, const CellLibrary& library, NetFileWriter& writer,
             DesignNetlist* netlist = nullptr, RoutedWires* routes = nullptr);

#endif  // VELMORA_DESIGN_DEF_READER_H_
