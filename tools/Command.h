// The commands of veldrin-cli. Each command lives in a file of its own and is listed once in
// the table of Commands.cpp; a command that is given bad arguments raises TUsageError.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

struct TCliCommand {
    const char* name;
    const char* usage;                                 // the lines --help shows for it
    int (*run)(const std::vector<std::string>& args);  // the exit status
};

const std::vector<TCliCommand>& CliCommands();

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int RunZipCommand(const std::vector<std::string>& args);
int RunListCommand(const std::vector<std::string>& args);
int RunVerifyCommand(const std::vector<std::string>& args);
