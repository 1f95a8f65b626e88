#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "tools/Console.h"

namespace console {

namespace {

std::atomic<bool> stopRequested{false};
std::string stopNotice;

// The system calls it on a thread of its own.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (stopRequested.exchange(true)) return FALSE;  // the second one ends the program
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), stopNotice.data(), DWORD(stopNotice.size()), &written,
              nullptr);
    return TRUE;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(std::string notice) {
    stopNotice = std::move(notice);
    stopRequested.store(false);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopOnInterrupt::~StopOnInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, FALSE); }

bool StopRequested() { return stopRequested.load(); }

// Ctrl-Break stops the run as Ctrl-C does, and ends it with the same status.
int StoppedExitStatus() { return 130; }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

char DateSeparator() {
    char separator[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator) > 0 &&
        separator[0] != '\0' && separator[0] != ' ')
        return separator[0];
    return '/';
}

// On Windows the archiver inherits no handles: it writes to the console, never into a standard
// output of ours that was redirected, so nothing needs moving.
StdoutToStderr::StdoutToStderr() = default;
StdoutToStderr::~StdoutToStderr() = default;

}  // namespace console
