// Stands in for the RAR and ACE archivers, which cannot be had here; the tests put it on PATH as
// "rar" and "ace". It takes its arguments as the C runtime hands them over and archives as
// StandInArchiver.h says. The log ($VELDRIN_STANDIN_LOG) gets its name, working folder, console
// title (as the starting program set it; empty outside Windows), every argument, an error where it
// refused, then "end". $VELDRIN_STANDIN_DELAY_MS makes it slow.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "StandInArchiver.h"
#include "platform/Files.h"

#ifdef _WIN32
#include <windows.h>

namespace {
std::string ConsoleTitle() {
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    return startup.lpTitle ? startup.lpTitle : "";
}
}  // namespace
#else
namespace {
std::string ConsoleTitle() { return ""; }
}  // namespace
#endif

int main(int argc, char** argv) {
    StandInLog log;
    const std::string self = StandInName();
    log.Add("program", self);
    log.Add("cwd", files::CurrentDir());
    log.Add("title", ConsoleTitle());
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) log.Add("arg", arg);
    if (const char* delay = std::getenv("VELDRIN_STANDIN_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    return RunStandInArchiver(self, args, log);
}
