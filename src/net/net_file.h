#ifndef VELMORA_NET_FILE_H_
#define VELMORA_NET_FILE_H_

#include <string>

/// Opens a net file for reading ("-": a copy of standard input). Returns the
/// descriptor, or -1 with errno set.
int openNetFile(const std::string& netPath);

#endif  // VELMORA_NET_FILE_H_
