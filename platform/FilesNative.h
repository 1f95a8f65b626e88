// What the shared file code (Files.cpp) takes from each operating system's half (FilesPosix.cpp,
// FilesWin32.cpp), and what those halves take from it. Private to the platform library.
#pragma once

#include <string>

namespace files::native {

// Whether `c` ends a folder part of a path: either slash on both systems, and on Windows the
// drive colon as well.
bool IsDelimiter(char c);
// The path in the form the system's own calls take it.
std::string Path(const std::string& path);
// Creates one folder whose parent exists; true when the folder exists afterwards.
bool MakeDirectory(const std::string& path);

// Calls the test hook set with SetBeforeRenameHook, if there is one (defined in Files.cpp).
void BeforeRename(const std::string& tempPath);

}  // namespace files::native
