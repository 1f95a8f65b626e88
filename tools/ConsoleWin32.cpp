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

// The archivers run in a console of their own on Windows; nothing of theirs reaches ours.
StdoutToStderr::StdoutToStderr() = default;
StdoutToStderr::~StdoutToStderr() = default;

}  // namespace console
