/*
 * Prints a bash completion script by walking the commands and options declared on the CLI11 App,
 * so the script follows the declarations without a list of its own. WriteScript writes the frame
 * and the choice of command, and WriteCommand adds one case branch per command, with an arm for
 * each option that takes a value. Values named through CompleteValues are kept in a map shared by
 * the whole file, and must be registered before the script is written.
 */
#include "tools/Completion.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>

namespace {

// Keyed by the option's address, so an entry is found only through the very object it was
// registered for.
std::map<const CLI::Option*, std::string>& GivenValues() {
    static std::map<const CLI::Option*, std::string> values;
    return values;
}

// The option's names as typed ("-q", "--quiet"), `separator` between them.
std::string Names(const CLI::Option& option, const std::string& separator) {
    // With "|" the result is a case pattern such as "-q|--quiet", with a blank it is a word list
    // for Offer.
    std::string names;
    for (const std::string& name : option.get_snames())
        names += (names.empty() ? "-" : separator + "-") + name;
    for (const std::string& name : option.get_lnames())
        names += (names.empty() ? "--" : separator + "--") + name;
    return names;
}

// The line of the script that offers `words` for the word at the cursor.
std::string Offer(const std::string& words) {
    // The words stand in single quotes in the script, so none of them may contain one.
    return "mapfile -t COMPREPLY < <(compgen -W '" + words + "' -- \"$cur\")";
}

// What completes the value of `option`: a line of the generated script, or nothing when any
// text goes there.
std::string ValueCompletion(const CLI::Option& option) {
    // Registered words win over whatever the type name would suggest.
    const auto given = GivenValues().find(&option);
    if (given != GivenValues().end()) return Offer(given->second);
    const std::string type = option.get_type_name();
    // A set of choices shows in the type name: for "TEXT:{zip,rar}" the colon is at 4, so 14 - 4 -
    // 3 = 7 characters from position 6 give "zip,rar", then "zip rar".
    const std::size_t choices = type.find(":{");
    if (choices != std::string::npos && type.back() == '}') {
        std::string words = type.substr(choices + 2, type.size() - choices - 3);
        for (char& c : words)
            if (c == ',') c = ' ';
        return Offer(words);
    }
    if (type == "DIR") return "_filedir -d";
    if (type == "FILE") return "_filedir";
    return "";
}

void WriteCommand(std::ostream& out, const CLI::App& command) {
    std::string flags = "--help";
    std::string operands = "_filedir";
    out << "    " << command.get_name() << ")\n        case $prev in\n";
    for (const CLI::Option* option : command.get_options()) {
        // An option that is positional but also has a name goes on below and is offered as a flag.
        if (option->get_positional() && !option->nonpositional()) {
            if (option->get_type_name() == "DIR") operands = "_filedir -d";
            continue;
        }
        const std::string names = Names(*option, " ");
        if (names == "-h --help") continue;
        flags += " " + names;
        if (option->get_items_expected_max() == 0) continue;  // a flag
        const std::string value = ValueCompletion(*option);
        // An option whose value can't be completed still gets an arm with a bare return; without
        // it the script would go on to offer operands in place of the value.
        out << "        " << Names(*option, "|") << ") " << (value.empty() ? "" : value + "; ")
            << "return ;;\n";
    }
    // Without any positional the default of file names is dropped, so nothing is offered outside
    // the flags.
    if (command.get_options([](const CLI::Option* o) { return o->get_positional(); }).empty())
        operands = "";
    // split is true when the word was typed as --name=value; no arm having matched, there is
    // nothing to offer for the value.
    out << "        esac\n"
           "        $split && return\n"
           "        if [[ $cur == -* ]]; then\n"
           "            "
        << Offer(flags)
        << "\n"
           "            return\n"
           "        fi\n";
    if (!operands.empty()) out << "        " << operands << "\n";
    out << "        ;;\n";
}

void WriteScript(std::ostream& out, const CLI::App& app, const CLI::App& self) {
    std::string words = "--help";  // and the other options of the program, then the commands
    for (const CLI::Option* option : app.get_options()) {
        const std::string names = Names(*option, " ");
        if (names != "-h --help") words += " " + names;
    }
    // Given a filter, even an empty one, CLI11 returns the declared subcommands; without an
    // argument it would return just those parsed on this run.
    for (const CLI::App* command : app.get_subcommands({}))
        if (command != &self) words += " " + command->get_name();
    out << "# Bash completion of veldrin-cli, written by `veldrin-cli bash-completion` from the\n"
           "# program's own declaration of its commands and options. Needs bash-completion.\n"
           "_veldrin_cli() {\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n"
           "    local command=\"\" i\n"
           "    for ((i = 1; i < cword; i++)); do\n"
           "        if [[ ${words[i]} != -* ]]; then command=${words[i]}; break; fi\n"
           "    done\n"
           "    case $command in\n"
           "    \"\")\n"
           "        "
        << Offer(words) << "\n        ;;\n";
    for (const CLI::App* command : app.get_subcommands({}))
        if (command != &self) WriteCommand(out, *command);
    out << "    esac\n"
           "}\n"
           "complete -F _veldrin_cli veldrin-cli\n";
}

}  // namespace

// Takes the words separated by blanks; a second call for the same option replaces the first.
void CompleteValues(CLI::Option* option, std::string words) {
    GivenValues()[option] = std::move(words);
}

TCommandRun AddCompletionCommand(CLI::App& app) {
    CLI::App* completion =
        app.add_subcommand("bash-completion", "Prints the bash completion of the program");
    completion->group("");  // for the build, not for the user
    // The App is captured by reference and read when the command runs, so it must outlive the
    // returned function, and commands added after this one are included too.
    return [&app, completion] {
        WriteScript(std::cout, app, *completion);
        return 0;
    };
}
