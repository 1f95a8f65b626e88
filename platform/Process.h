// Starting a console program from a command line and waiting for it to end.
#pragma once

#include <chrono>
#include <functional>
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

// How a start came out.
enum class TStartOutcome {
    Started,          // the program ran and ended; exitCode holds its exit code
    ProgramNotFound,  // the first word of the command line names no program that can be found
    FolderMissing,    // the working folder does not exist
    CouldNotStart,    // found, but the system refused to start it; reason says why
};

struct TRunResult {
    TStartOutcome outcome = TStartOutcome::CouldNotStart;
    int exitCode = 0;
    std::string program;  // the first word of the command line
    std::string
        reason;  // the working folder for FolderMissing, the system's text for CouldNotStart

    bool Started() const { return outcome == TStartOutcome::Started; }
    // One line that says what happened, naming the program: "rar.exe: program not found".
    std::string Describe() const;
};

// Called while the program runs: at once after the start, then about every 20 ms, with the time
// since the start.
using WaitingHandler = std::function<void(std::chrono::milliseconds elapsed)>;

// Starts the command line in `workingDir` (no shell, no inherited handles; on Windows a console
// of its own titled `consoleTitle`) and waits without a time limit, calling `whileWaiting` if it
// is set. The result says whether the program ran, with its exit code, or why it did not start.
// On Linux the first word is found with FindProgram and the program started with posix_spawn,
// receiving its full path as its first argument.
TRunResult RunAndWait(const std::string& commandLine, const std::string& workingDir,
                      const std::string& consoleTitle, const WaitingHandler& whileWaiting = {});

}  // namespace process
