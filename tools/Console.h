// What veldrin-cli needs of the console and the system around it, per platform.
#pragma once

#include <string>
#include <vector>

namespace console {

// The program's arguments (the program's name first) in the libraries' encoding. On Windows
// they are read from the UTF-16 command line, so that a character the ANSI code page lacks is
// not turned into "?", a wildcard that would pick other files: such an argument throws a
// std::runtime_error that names it.
std::vector<std::string> Arguments(int argc, char** argv);

// True when standard error goes to a terminal, where progress can be drawn in place.
bool StandardErrorIsTerminal();

// The separator of the system's short date format ("/" when it has none).
char DateSeparator();

// While it lives, what is written to standard output (by this program and by the programs it
// starts) goes to standard error, so that standard output keeps only the command's own result.
class TStdoutToStderr {
public:
    TStdoutToStderr();
    ~TStdoutToStderr();
    TStdoutToStderr(const TStdoutToStderr&) = delete;
    TStdoutToStderr& operator=(const TStdoutToStderr&) = delete;

private:
    int saved_ = -1;
};

// While it lives, the first interrupt (Ctrl-C, SIGTERM or SIGHUP; on Windows Ctrl-C or
// Ctrl-Break) does not end the program: it writes `notice` to standard error and makes
// StopRequested() true, so that the command stops at its next safe point. A second interrupt ends
// the program as the system does. One lives at a time.
class TStopOnInterrupt {
public:
    explicit TStopOnInterrupt(std::string notice);
    ~TStopOnInterrupt();
    TStopOnInterrupt(const TStopOnInterrupt&) = delete;
    TStopOnInterrupt& operator=(const TStopOnInterrupt&) = delete;
};

// Whether an interrupt asked the command to stop; read from any thread.
bool StopRequested();

// The exit status of a run that an interrupt stopped, as a shell reports a program the signal
// ended: 128 + the signal's number (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP), so that a
// script's loop stops too. On Windows 130.
int StoppedExitStatus();

}  // namespace console
