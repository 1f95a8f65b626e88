// veldrin-cli: the program's libraries on the command line, one command per run.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tools/CliSeams.h"
#include "tools/Command.h"
#include "tools/Completion.h"
#include "tools/Console.h"

namespace {

constexpr const char* ExitStatusText =
    "Exit status: 0 on success, 1 when the command fails (the reason on standard error) or when\n"
    "check or verify finds an error, 2 for a command line that cannot be used (also none at\n"
    "all) and for a question of pack that --yes did not answer, 12 when zip added no file,\n"
    "128 + the signal's number when Ctrl-C (130), SIGTERM (143) or SIGHUP (129) stopped pack\n"
    "or zip.";

// CLI11's text for arguments nobody takes names the first of them as the user sees it.
std::string ParseErrorText(const CLI::ParseError& e) {
    std::string text = e.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&e) == nullptr) return text;
    std::string first = text.substr(text.find(": ") + 2);
    first = first.substr(0, first.find(' '));
    return (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unexpected argument '") +
           first + "'";
}

// Output lost to a full disk or a closed pipe is a failure, not a success with nothing shown.
int OutputChecked(int status, const std::string& who) {
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::cerr << who << ": cannot write the standard output: " << std::strerror(errno) << "\n";
    return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
    files::FailWritesPastSizeLimit();
    std::vector<std::string> arguments;
    try {
        arguments = console::Arguments(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "veldrin-cli: " << e.what() << "\n";
        return 2;
    }
    CLI::App app{"The command-line front end of the Veldrin release packer.", "veldrin-cli"};
    // A path such as /cli is an operand on Windows too, not an option. Set before the commands
    // are added, which take it from here.
    app.allow_windows_style_options(false);
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.set_version_flag("--version", "veldrin-cli " VELDRIN_VERSION,
                         "Print the program's name and version and exit");
    app.require_subcommand(1, 1);
    app.footer(ExitStatusText);
    struct Command {
        CLI::App* app;
        TCommandRun run;
    };
    std::vector<Command> commands;
    for (auto add : {AddZipCommand, AddListCommand, AddVerifyCommand, AddPackCommand,
                     AddCheckCommand, AddCompletionCommand}) {
        TCommandRun run = add(app);
        commands.push_back({app.get_subcommands({}).back(), std::move(run)});
        commands.back().app->set_help_all_flag();  // --help-all belongs to the program
    }

    // Without a command the program says which it has.
    if (arguments.size() < 2) {
        std::cerr << app.help();
        return 2;
    }
    // CLI11 would call a first word it does not know a missing command.
    const std::string first = arguments[1];
    const bool known =
        first[0] == '-'
            ? first == "-h" || first == "--help" || first == "--help-all" || first == "--version"
            : std::any_of(commands.begin(), commands.end(),
                          [&](const Command& c) { return c.app->get_name() == first; });
    if (!known) {
        std::cerr << "veldrin-cli: unknown " << (first[0] == '-' ? "option '" : "command '")
                  << first << "'\nTry 'veldrin-cli --help'.\n";
        return 2;
    }
    try {
        // CLI11 takes the arguments after the program's name, last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - 1);
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return OutputChecked(app.exit(e), "veldrin-cli");
    } catch (const CLI::CallForAllHelp& e) {
        return OutputChecked(app.exit(e), "veldrin-cli");
    } catch (const CLI::CallForVersion& e) {
        return OutputChecked(app.exit(e), "veldrin-cli");
    } catch (const CLI::ParseError& e) {
        std::string who = "veldrin-cli";
        for (const Command& command : commands)
            if (command.app->parsed()) who += " " + command.app->get_name();
        std::cerr << who << ": " << ParseErrorText(e) << "\nTry '" << who << " --help'.\n";
        return 2;
    }
    for (const Command& command : commands) {
        if (!command.app->parsed()) continue;
        const std::string who = "veldrin-cli " + command.app->get_name();
        try {
            return OutputChecked(command.run(), who);
        } catch (const TUsageError& e) {
            std::cerr << who << ": " << e.what() << "\n"
                      << "Try '" << who << " --help'.\n";
            return 2;
        } catch (const TUnansweredQuestion& e) {
            std::cerr << who << ": " << e.what() << "\n"
                      << "Run with --yes to answer Yes.\n";
            return 2;
        } catch (const TStopped& e) {
            std::cerr << who << ": " << e.what() << "\n";
            return console::StoppedExitStatus();
        } catch (const std::exception& e) {
            std::cerr << who << ": " << e.what() << "\n";
            return 1;
        }
    }
    return 2;
}
