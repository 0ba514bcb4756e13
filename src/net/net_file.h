#ifndef VELMORA_NET_FILE_H_
#define VELMORA_NET_FILE_H_

#include <string>

/// "./DATA/<name>/<name>.net", relative to the working directory.
std::string netPathOf(const std::string& circuitName);
/// "./DATA/<name>/<name>.tre".
std::string treePathOf(const std::string& circuitName);

/// How messages name an input or output path: "-" is standard input (or
/// output, with `output`).
std::string pathLabel(const std::string& path, bool output = false);

/// Opens the net file for reading ("-": a copy of standard input). When it cannot be opened, writes
/// "no file : <path>" to standard output, and the reason to standard error
/// unless it is that no such file exists, then returns -1.
int openNetFile(const std::string& netPath);

#endif  // VELMORA_NET_FILE_H_
