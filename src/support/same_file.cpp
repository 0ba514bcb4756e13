/*
 * Settles whether two paths reach one file by device and inode, and only when stat fails on both
 * by comparing the paths with their folders resolved.
 */
#include "support/same_file.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {

// The path with its folder resolved, or "" where the folder does not exist.
std::string resolvedPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) return "";
    // Such a path names a folder itself, not an entry in one, so it is resolved whole:
    // "/work/out/.." becomes "/work" instead of keeping its dots.
    if (name.empty() || name == "." || name == "..") {
        char whole[PATH_MAX];
        return ::realpath(path.c_str(), whole) == nullptr ? "" : std::string(whole);
    }
    return std::string(resolved) + "/" + name;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat first {};
    struct stat second {};
    const bool firstExists = ::stat(a.c_str(), &first) == 0;
    const bool secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    if (firstExists != secondExists) return false;
    const std::string resolvedA = resolvedPath(a);
    // A folder that does not resolve gives "", so without the emptiness test two unrelated paths
    // in missing folders would compare equal.
    return !resolvedA.empty() && resolvedA == resolvedPath(b);
}

bool regularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
