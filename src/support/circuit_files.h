#ifndef VELMORA_SUPPORT_CIRCUIT_FILES_H_
#define VELMORA_SUPPORT_CIRCUIT_FILES_H_

#include <string>

/// Where a circuit's files are: the commands' rule, relative to the working
/// directory. The readers and writers below take the paths they are given.
/// "./DATA/<name>"
std::string circuitFolderOf(const std::string& circuitName);
/// "./DATA/<name>/<name>.net"
std::string netPathOf(const std::string& circuitName);
/// "./DATA/<name>/<name>.tre"
std::string treePathOf(const std::string& circuitName);

/// How messages name an input or output path: "-" is standard input (or
/// output, with `output`).
std::string pathLabel(const std::string& path, bool output = false);

#endif  // VELMORA_SUPPORT_CIRCUIT_FILES_H_
