#include <io.h>
#include <windows.h>

#include <cstdio>

#include "tools/Console.h"

namespace console {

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
