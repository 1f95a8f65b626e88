// Starting a console program from a command line and waiting for it to end.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// Splits a command line into arguments by the Windows rules: blanks and tabs separate, double
// quotes group (also in the middle of a word), and "" inside quotes is one quote character.
// Backslashes are always literal; an unclosed quote runs to the end of the line. The archivers'
// "Other options:" text, the user's own switches, is split so.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The command line that CommandLineToArgvW (and the C runtime's start-up code) splits back into
// exactly `arguments`: an argument that is empty or holds a blank, tab, line feed, vertical tab
// or double quote goes in double quotes, a quote in it as \", and backslashes before a quote or
// before the closing quote doubled. Windows starts programs from this text; on Linux it only
// measures the length of the command line.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Finds a program. Linux: a name with a "/" is taken as a path, any other is looked up in the
// folders of PATH; when that fails, the same again without a trailing ".exe" (any case). Only
// executable regular files count. Windows: SearchPathA with the default extension ".exe".
std::optional<std::string> FindProgram(const std::string& name);

// How a start came out.
enum class TStartOutcome {
    Started,          // the program ran and ended; exitCode holds its exit code
    ProgramNotFound,  // the first argument names no program that can be found
    FolderMissing,    // the working folder does not exist
    CouldNotStart,    // found, but the system refused to start it; reason says why
};

// Where the started program's standard output and standard error go.
enum class TOutput {
    Inherited,  // where ours go (on Windows to the console)
    Captured,   // into a pipe, kept in TRunResult::output
};

// How much of a captured output is kept: its end, where the reason of a failure is.
inline constexpr std::size_t CapturedOutputLimit = 64 * 1024;

struct TRunResult {
    TStartOutcome outcome = TStartOutcome::CouldNotStart;
    int exitCode = 0;
    // The program's file name as the system found it ("arj" for "arj.exe" on Linux); the first
    // argument while it is not found.
    std::string program;
    std::string
        reason;  // the working folder for FolderMissing, the system's text for CouldNotStart
    std::string output;    // captured: the last CapturedOutputLimit bytes the program wrote
    bool stopped = false;  // the waiting handler ended it (Started, with the code it ended with)

    bool Started() const { return outcome == TStartOutcome::Started; }
    // One line that says what happened, naming the program: "rar.exe: program not found",
    // "arj: stopped".
    std::string Describe() const;
};

// Called while the program runs: at once after the start, then about every 20 ms, with the time
// since the start. The program goes on while it returns true; false ends the program with all it
// started (see RunAndWait).
using TWaitingHandler = std::function<bool(std::chrono::milliseconds elapsed)>;

// Starts the program `arguments` name (the first is the program) in `workingDir` (no shell, no
// inherited handles; on Windows a console of its own titled `consoleTitle`) and waits without a
// time limit, calling `whileWaiting` if it is set. The result says whether the program ran, with
// its exit code, or why it did not start. Each argument reaches the program as one whole
// argument, whatever it holds: on Linux the list goes to posix_spawn as it is (the program found
// with FindProgram and given its full path as its first argument), on Windows as the text of
// JoinCommandLine. With TOutput::Captured the program's standard output and standard error share
// one pipe, read while it runs.
//
// The program and whatever it starts can be ended as one when `whileWaiting` returns false. On
// Linux it runs in a process group of its own, which gets SIGTERM and, when the program has not
// ended about half a second later, SIGKILL; its standard input is /dev/null there, so that it can
// never wait for the terminal it no longer owns (and a Ctrl-C at the terminal reaches only the
// caller). On Windows it runs in a job object, ended with TerminateJobObject; closing the job
// when the wait is over ends what the program left running, so that nothing it started outlives
// the wait.
TRunResult RunAndWait(const std::vector<std::string>& arguments, const std::string& workingDir,
                      const std::string& consoleTitle, const TWaitingHandler& whileWaiting = {},
                      TOutput output = TOutput::Inherited);

// Keeps the end of a captured output: `text` appended, the front beyond the limit dropped.
void KeepOutput(std::string& output, std::string_view text);

// The last `count` lines of a program's output that hold more than blanks, joined by line feeds,
// as a terminal would show them: what a carriage return or a backspace draws over is gone, other
// control characters are dropped.
std::string LastLines(const std::string& output, std::size_t count);

}  // namespace process
