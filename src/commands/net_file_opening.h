#ifndef VELMORA_COMMANDS_NET_FILE_OPENING_H_
#define VELMORA_COMMANDS_NET_FILE_OPENING_H_

#include <string>

/// Opens the net file at `netPath` ("-": a copy of standard input). When it
/// cannot be opened, says so as the conversion always has: "no file : PATH"
/// on standard output, and the reason on standard error unless it is that
/// there is no such file; then returns -1. With `treeOnStandardOutput` the
/// line goes to standard error, out of the tree's way.
int openNetFileOrSay(const std::string& netPath, bool treeOnStandardOutput = false);

#endif  // VELMORA_COMMANDS_NET_FILE_OPENING_H_
