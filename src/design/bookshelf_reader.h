#ifndef VELMORA_DESIGN_BOOKSHELF_READER_H_
#define VELMORA_DESIGN_BOOKSHELF_READER_H_

#include <string>

#include "design/net_file_writer.h"

/// Reads the Bookshelf placement that the `.aux` file at `auxPath` names: its
/// `.nodes`, `.pl` and `.nets` files, relative to the `.aux` file's folder.
/// Nets go to `writer` as they come, at exact tree coordinates; memory holds
/// the nodes, never more than one net. Throws DesignError on any fault.
void readBookshelf(const std::string& auxPath, NetFileWriter& writer);

#endif  // VELMORA_DESIGN_BOOKSHELF_READER_H_
