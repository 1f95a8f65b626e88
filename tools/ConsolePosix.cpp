#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <iostream>

#include "tools/Console.h"

namespace console {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

char DateSeparator() {
    std::setlocale(LC_TIME, "");
    const char* format = nl_langinfo(D_FMT);
    for (const char* p = format; p && *p; ++p) {
        if (*p == '%') {
            if (p[1] != '\0') ++p;
            continue;
        }
        // The C locale's "%m/%d/%y" and a format with a blank there both give "/".
        if (std::ispunct(static_cast<unsigned char>(*p))) return *p;
        break;
    }
    return '/';
}

StdoutToStderr::StdoutToStderr() {
    std::cout.flush();
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (saved_ >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
}

StdoutToStderr::~StdoutToStderr() {
    std::cout.flush();
    std::fflush(stdout);
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
}

}  // namespace console
