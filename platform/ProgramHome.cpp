/*
 * Resolves a path against the program's folder; empty text skips the folder lookup.
 */
#include "platform/ProgramHome.h"

#include "platform/Files.h"

namespace files {

std::string ProgramHomePath(const std::string& path) {
    return path.empty() ? path : FullPathFrom(ProgramHomeDir(), path);
}

}  // namespace files
