/*
 * Builds a circuit's paths by joining strings alone, without looking at the disk: circuit "c" has
 * its net file at "./DATA/c/c.net".
 */
#include "support/circuit_files.h"

std::string circuitFolderOf(const std::string& circuitName) {
    return "./DATA/" + circuitName;
}

std::string netPathOf(const std::string& circuitName) {
    return "./DATA/" + circuitName + "/" + circuitName + ".net";
}

std::string treePathOf(const std::string& circuitName) {
    return "./DATA/" + circuitName + "/" + circuitName + ".tre";
}

std::string pathLabel(const std::string& path, bool output) {
    if (path != "-") return path;
    return output ? "standard output" : "standard input";
}
