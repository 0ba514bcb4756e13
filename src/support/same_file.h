#ifndef VELMORA_SUPPORT_SAME_FILE_H_
#define VELMORA_SUPPORT_SAME_FILE_H_

#include <string>

/// Whether two paths name one file: the same device and inode where both
/// exist, else the same path once the folder that holds each is resolved
/// (a file not yet written is named by its folder and its name).
bool sameFile(const std::string& a, const std::string& b);

/// Whether `path` is a regular file (one that can be read more than once).
bool regularFile(const std::string& path);

#endif  // VELMORA_SUPPORT_SAME_FILE_H_
