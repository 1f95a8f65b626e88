/*
 * Turns command lines into arguments and back, and boils a finished program's output and result
 * down to text for a reader. SplitCommandLine and JoinCommandLine are not inverses: the first
 * takes a backslash literally, while the second writes a quote as \", so joined text must not be
 * split here. While a program runs, its captured output grows through KeepOutput, and LastLines
 * and Describe work on what is there afterwards. The functions share no state.
 */
#include "platform/Process.h"

namespace process {

// Backslashes are always literal here (the Windows runtime treats those before a quote
// specially); the program's command lines never put a backslash before a quote on Linux.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    // inArgument is kept apart from current being empty, so that "" on its own still yields an
    // empty argument. Quotes do not end a word: a"b c"d gives ab cd.
    bool inArgument = false, inQuotes = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (inQuotes) {
            if (c != '"')
                current += c;
            else if (i + 1 < commandLine.size() && commandLine[i + 1] == '"')
                current += commandLine[++i];  // "" inside quotes is one quote
            else
                inQuotes = false;
        } else if (c == ' ' || c == '\t') {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == '"')
                inQuotes = true;
            else
                current += c;
        }
    }
    // No blank follows the last argument, so it is added here, also when its quote was never
    // closed.
    if (inArgument) arguments.push_back(current);
    return arguments;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        // Counts a run of backslashes until the next character shows whether they need doubling:
        // before a quote, one backslash becomes three (2 * 1 + 1), before a letter it stays one.
        std::size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count as escapes only before a quote.
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, '\\');  // so that the closing quote stays a quote
        line += '"';
    }
    return line;
}

std::string LastLines(const std::string& output, std::size_t count) {
    std::vector<std::string> lines{std::string()};
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\n')
            lines.emplace_back();
        else if (c == '\r' && (i + 1 == output.size() || output[i + 1] != '\n'))
            lines.back().clear();  // what follows is drawn over the line
        else if (c == '\b' && !lines.back().empty())
            lines.back().pop_back();  // and here over its last character
        else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            lines.back() += c;
    }
    // Blank lines go before counting, including the empty one after a final line feed.
    std::erase_if(lines, [](const std::string& line) {
        return line.find_first_not_of(" \t") == std::string::npos;
    });
    std::string text;
    // With 5 lines and a count of 2 this starts at index 3; the comparison keeps the unsigned
    // subtraction from wrapping when there are fewer lines than asked for.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        text +=
            (text.empty() ? "" : "\n") + lines[i].substr(0, lines[i].find_last_not_of(" \t") + 1);
    return text;
}

std::string TRunResult::Describe() const {
    std::string name = program.empty() ? "(no program named)" : program;
    switch (outcome) {
        case TStartOutcome::Started:
            // Tested before the exit code, since a stopped program also counts as Started.
            if (stopped) return name + ": stopped";
            return name + " ended with exit code " + std::to_string(exitCode);
        case TStartOutcome::ProgramNotFound:
            return name + ": program not found";
        case TStartOutcome::FolderMissing:
            return name + " not started: the working folder \"" + reason + "\" does not exist";
        case TStartOutcome::CouldNotStart:
            break;
    }
    return name + " could not be started: " + reason;
}

void KeepOutput(std::string& output, std::string_view text) {
    output.append(text);
    // Cuts by bytes, so the kept text can begin in the middle of a line.
    if (output.size() > CapturedOutputLimit) output.erase(0, output.size() - CapturedOutputLimit);
}

}  // namespace process
