// veldrin-cli: the program's libraries on the command line, one command per run.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/CliSeams.h"
#include "tools/Command.h"

namespace {

constexpr const char* ExitStatusText =
    "Exit status: 0 on success, 1 when the command fails or is stopped (the reason on standard\n"
    "error) or when check or verify finds an error, 2 for a command line that cannot be used\n"
    "(also none at all) and for a question of pack that --yes did not answer.";

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The command-line front end of the Veldrin release packer.", "veldrin-cli"};
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.require_subcommand(1, 1);
    app.footer(ExitStatusText);
    struct Command {
        CLI::App* app;
        TCommandRun run;
    };
    std::vector<Command> commands;
    for (auto add :
         {AddZipCommand, AddListCommand, AddVerifyCommand, AddPackCommand, AddCheckCommand}) {
        TCommandRun run = add(app);
        commands.push_back({app.get_subcommands({}).back(), std::move(run)});
        commands.back().app->set_help_all_flag();  // --help-all belongs to the program
    }

    // Without a command the program says which it has.
    if (argc < 2) {
        std::cerr << app.help();
        return 2;
    }
    // CLI11 would call a word that names no command a missing one.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const Command& command : commands) known |= command.app->get_name() == argv[1];
        if (!known) {
            std::cerr << "veldrin-cli: unknown command '" << argv[1]
                      << "'. Try 'veldrin-cli --help'.\n";
            return 2;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);  // the message and the hint to --help
        return 2;
    }
    for (const Command& command : commands) {
        if (!command.app->parsed()) continue;
        const std::string name = command.app->get_name();
        try {
            return command.run();
        } catch (const TUsageError& e) {
            std::cerr << "veldrin-cli " << name << ": " << e.what() << "\n"
                      << "Try 'veldrin-cli " << name << " --help'.\n";
            return 2;
        } catch (const TUnansweredQuestion& e) {
            std::cerr << "veldrin-cli " << name << ": " << e.what() << "\n"
                      << "Run with --yes to answer Yes.\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "veldrin-cli " << name << ": " << e.what() << "\n";
            return 1;
        }
    }
    return 2;
}
