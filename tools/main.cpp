// veldrin-cli: the program's libraries on the command line, one command per run.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/Command.h"

namespace {

void PrintHelp(std::ostream& out) {
    out << "Usage: veldrin-cli COMMAND [OPTION...] [ARGUMENT...]\n"
           "       veldrin-cli COMMAND --help\n\n"
           "Commands:\n";
    for (const TCliCommand& command : CliCommands()) out << "  " << command.usage << "\n\n";
    out << "Exit status: 0 on success, 1 when the command fails (the reason on standard error),\n"
           "2 for a command line that cannot be used.\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintHelp(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    for (const TCliCommand& command : CliCommands()) {
        if (args[0] != command.name) continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
            std::cout << "Usage: veldrin-cli " << command.usage << "\n";
            return 0;
        }
        try {
            return command.run(rest);
        } catch (const TUsageError& e) {
            std::cerr << "veldrin-cli " << command.name << ": " << e.what() << "\n"
                      << "Try 'veldrin-cli " << command.name << " --help'.\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "veldrin-cli " << command.name << ": " << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "veldrin-cli: unknown command '" << args[0] << "'. Try 'veldrin-cli --help'.\n";
    return 2;
}
