// The commands of veldrin-cli. Each command lives in a file of its own and declares its options
// on a subcommand of the program's CLI11 App; main.cpp adds them in the order --help lists them.
#pragma once

#include <functional>
#include <stdexcept>

namespace CLI {
class App;
}

// What a command does once its command line has been parsed: the exit status.
using TCommandRun = std::function<int()>;

TCommandRun AddZipCommand(CLI::App& app);
TCommandRun AddListCommand(CLI::App& app);
TCommandRun AddVerifyCommand(CLI::App& app);
TCommandRun AddPackCommand(CLI::App& app);
TCommandRun AddCheckCommand(CLI::App& app);

// A command line that parsed but cannot be used; exit status 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run that an interrupt stopped at a safe point; the exit status says which signal
// (console::StoppedExitStatus).
class TStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
