#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "platform/WideText.h"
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

TStopOnInterrupt::TStopOnInterrupt(std::string notice) {
    stopNotice = std::move(notice);
    stopRequested.store(false);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopOnInterrupt::~TStopOnInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, FALSE); }

bool StopRequested() { return stopRequested.load(); }

// Ctrl-Break stops the run as Ctrl-C does, and ends it with the same status.
int StoppedExitStatus() { return 130; }

std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) throw std::runtime_error("the command line cannot be read");
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        std::optional<std::string> ansi = widetext::Narrow(wide[i], CP_ACP);
        if (!ansi) {
            const std::string shown = widetext::Describe(wide[i]);
            LocalFree(wide);
            throw std::runtime_error(
                "\"" + shown + "\" has characters outside the ANSI code page " +
                std::to_string(GetACP()) + "; a file of that name cannot be used here: rename it");
        }
        arguments.push_back(std::move(*ansi));
    }
    LocalFree(wide);
    return arguments;
}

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
TStdoutToStderr::TStdoutToStderr() = default;
TStdoutToStderr::~TStdoutToStderr() = default;

}  // namespace console
