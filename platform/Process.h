// Starting a console program from a command line and waiting for it to end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace process {

// Splits a command line into arguments by the Windows rules: blanks separate, double quotes
// group, and "" inside quotes is one quote character.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Finds a program on PATH as written, and on Linux then without a trailing ".exe".
std::optional<std::string> FindProgram(const std::string& name);

// Starts the command line in `workingDir` (no shell, no inherited handles; on Windows a console
// of its own titled `consoleTitle`) and waits without a time limit. Returns false when the process
// could not be started; the exit code is not examined.
bool RunAndWait(const std::string& commandLine, const std::string& workingDir,
                const std::string& consoleTitle);

}  // namespace process
