#include <langinfo.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "tools/Console.h"

namespace console {

namespace {

// What the signal handler touches: a lock-free flag and a text set before it is installed.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::string stopNotice;
constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved[std::size(Caught)];

void Restore() {
    for (std::size_t i = 0; i < std::size(Caught); ++i) sigaction(Caught[i], &saved[i], nullptr);
}

extern "C" void OnInterrupt(int signal) {
    const int savedErrno = errno;
    stopSignal.store(signal);
    stopRequested.store(true);
    Restore();  // the handlers from before, so that a second interrupt ends the program
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, stopNotice.data(), stopNotice.size());
    errno = savedErrno;
}

void Catch(int signal, struct sigaction& saved) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the zip workers' reads and writes go on undisturbed
    sigaction(signal, &action, &saved);
    // A signal ignored from the start (a job a script put in the background) stays ignored.
    if (saved.sa_handler == SIG_IGN) sigaction(signal, &saved, nullptr);
}

}  // namespace

TStopOnInterrupt::TStopOnInterrupt(std::string notice) {
    stopNotice = std::move(notice);
    stopRequested.store(false);
    stopSignal.store(0);
    for (std::size_t i = 0; i < std::size(Caught); ++i) Catch(Caught[i], saved[i]);
}

TStopOnInterrupt::~TStopOnInterrupt() { Restore(); }

bool StopRequested() { return stopRequested.load(); }

int StoppedExitStatus() { return 128 + (stopSignal.load() ? stopSignal.load() : SIGINT); }

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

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

TStdoutToStderr::TStdoutToStderr() {
    std::cout.flush();
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (saved_ >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
}

TStdoutToStderr::~TStdoutToStderr() {
    std::cout.flush();
    std::fflush(stdout);
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
}

}  // namespace console
