#ifndef VELMORA_FILE_ROLES_H_
#define VELMORA_FILE_ROLES_H_

#include <optional>
#include <string>

#include "arguments.h"

/// Refuses a command line whose outputs would overwrite one of its inputs
/// or each other (the same file under any name): what is wrong, for a usage
/// error, before anything is read or written.
std::optional<std::string> fileClash(const Arguments& arguments);

#endif  // VELMORA_FILE_ROLES_H_
