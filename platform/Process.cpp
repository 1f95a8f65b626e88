#include "platform/Process.h"

#include "platform/Files.h"
#include "platform/WinApi.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;
#endif

namespace process {

// Backslashes are always literal here (the Windows runtime treats those before a quote
// specially); the program's command lines never put a backslash before a quote on Linux.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::string current;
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
    if (inArgument) arguments.push_back(current);
    return arguments;
}

#ifdef _WIN32

std::optional<std::string> FindProgram(const std::string& name) {
    char found[MAX_PATH + 1];
    DWORD length =
        name.empty() ? 0 : SearchPathA(nullptr, name.c_str(), ".exe", sizeof found, found, nullptr);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::string(found, length);
}

bool RunAndWait(const std::string& commandLine, const std::string& workingDir,
                const std::string& consoleTitle) {
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    std::string title = consoleTitle;
    startup.lpTitle = title.data();
    std::string line = commandLine;  // CreateProcessA may write into it
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &child))
        return false;
    WaitForSingleObjectEx(child.hProcess, INFINITE, FALSE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return true;
}

#else

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> Search(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = dirs.find(':', start);
        std::string dir =
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate =
            (dir.empty() ? "." : dir) + "/" + name;  // an empty entry is the current folder
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string::npos) return std::nullopt;
        start = colon + 1;
    }
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (std::optional<std::string> found = Search(name)) return found;
    // Archivers are named "arj.exe" on the command line; Linux calls them "arj".
    const std::string exe = ".exe";
    if (name.size() > exe.size()) {
        std::string tail = name.substr(name.size() - exe.size());
        for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == exe) return Search(name.substr(0, name.size() - exe.size()));
    }
    return std::nullopt;
}

bool RunAndWait(const std::string& commandLine, const std::string& workingDir, const std::string&) {
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty()) return false;
    std::optional<std::string> found = FindProgram(arguments[0]);
    if (!found) return false;
    // Absolute, because the child changes its folder before it starts the program.
    std::string program = files::FullPath(*found);
    arguments[0] = program;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string folder = files::NormalizeSeparators(workingDir);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no handles but the standard three
    pid_t pid;
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return true;
}

#endif

}  // namespace process
