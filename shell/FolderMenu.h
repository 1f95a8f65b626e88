// The entry "Pack folder using Veldrin..." in the file manager's context menu of folders. Choosing
// it starts the program with that folder as its only command-line parameter. Windows: a shell verb
// in the registry; Linux: a desktop entry, a Dolphin service menu and a Nautilus script.
#pragma once

#include <string>

namespace shell {

inline constexpr const char* MenuText = "Pack folder using Veldrin...";

// What the system calls the program whose menu holds the entry, for the buttons that add and
// remove it: "Explorer" on Windows, "the file manager" on Linux.
extern const char* const FileManagerName;

// Adds the entry for the program file `programPath` (a full path), overwriting an earlier one, so
// that the entry follows a program that has moved. Throws when the system refuses the write.
void Register(const std::string& programPath);

// Removes the entry; nothing happens when there is none.
void Unregister();

}  // namespace shell
