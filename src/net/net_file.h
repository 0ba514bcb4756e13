#ifndef VELMORA_NET_FILE_H_
#define VELMORA_NET_FILE_H_

#include <string>
#include <string_view>

/// The first line of a net file imported from a DEF: a line the net file's
/// readers skip, which tells that its coordinates are microns (a picture's
/// scale bar says so).
inline constexpr std::string_view kMicronsLine = "# velmora --from-def: coordinates in microns\n";

/// Whether the net file at `netPath` starts with kMicronsLine.
bool inMicrons(const std::string& netPath);

/// Opens a net file for reading ("-": a copy of standard input). Returns the
/// descriptor, or -1 with errno set.
int openNetFile(const std::string& netPath);

#endif  // VELMORA_NET_FILE_H_
