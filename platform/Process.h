// Starting a console program from a command line and waiting for it to end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace process {

// Splits a command line into arguments by the Windows rules: blanks and tabs separate, double
// quotes group (also in the middle of a word), and "" inside quotes is one quote character.
// Backslashes are always literal; an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Finds a program. Linux: a name with a "/" is taken as a path, any other is looked up in the
// folders of PATH; when that fails, the same again without a trailing ".exe" (any case). Only
// executable regular files count. Windows: SearchPathA with the default extension ".exe".
std::optional<std::string> FindProgram(const std::string& name);

// Starts the command line in `workingDir` (no shell, no inherited handles; on Windows a console
// of its own titled `consoleTitle`) and waits without a time limit. Returns false at once when the
// process could not be started (no such program, no such folder); the exit code is not examined.
// On Linux the first word is found with FindProgram and the program started with posix_spawn,
// receiving its full path as its first argument.
bool RunAndWait(const std::string& commandLine, const std::string& workingDir,
                const std::string& consoleTitle);

}  // namespace process
