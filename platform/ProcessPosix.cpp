// Programs found along PATH and started through posix_spawn.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "platform/Process.h"

extern char** environ;

namespace process {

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

// Reads what the pipe holds now, without waiting; false at its end (every writer gone).
bool ReadAvailable(int pipe, std::string& output) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipe, buffer, sizeof buffer);
        if (got > 0) {
            KeepOutput(output, std::string_view(buffer, std::size_t(got)));
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

// Ends the program's process group: SIGTERM, and SIGKILL to what is left once the program has
// ended or the grace time is over. The program is not reaped before that, so that its group's id
// cannot pass to another process meanwhile.
void EndGroup(pid_t pid) {
    constexpr auto Grace = std::chrono::milliseconds(500);
    kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + Grace;
    siginfo_t info{};
    while (std::chrono::steady_clock::now() < deadline) {
        info.si_pid = 0;
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(-pid, SIGKILL);
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (std::optional<std::string> found = Search(name)) return found;
    // Archivers are named "arj.exe" on the command line; Linux calls them "arj".
    const std::string exe = ".exe";
    if (name.size() > exe.size() && SameTextAscii(name.substr(name.size() - exe.size()), exe))
        return Search(name.substr(0, name.size() - exe.size()));
    return std::nullopt;
}

TRunResult RunAndWait(const std::vector<std::string>& givenArguments, const std::string& workingDir,
                      const std::string&, const TWaitingHandler& whileWaiting, TOutput output) {
    TRunResult result;
    std::vector<std::string> arguments = givenArguments;
    if (!arguments.empty()) result.program = arguments[0];
    // The folder first, as on Windows, where the program is looked for when it starts.
    std::string folder = files::NormalizeSeparators(workingDir);
    if (!folder.empty() && !files::DirectoryExists(folder)) {
        result.outcome = TStartOutcome::FolderMissing;
        result.reason = workingDir;
        return result;
    }
    std::optional<std::string> found = arguments.empty() ? std::nullopt : FindProgram(arguments[0]);
    if (!found) {
        result.outcome = TStartOutcome::ProgramNotFound;
        return result;
    }
    // Named as found, as the status line names it ("arj" for "arj.exe").
    result.program = files::ExtractFileName(*found);
    // Absolute, because the child changes its folder before it starts the program.
    std::string program = files::FullPath(*found);
    arguments[0] = program;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The pipe's ends are closed on exec; the child's copies of the writing end are its 1 and 2.
    int pipeEnds[2] = {-1, -1};
    const bool captured = output == TOutput::Captured;
    if (captured && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.reason = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captured) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no handles but the standard three
    // A group of its own, so that a stop reaches whatever the program starts.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid;
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (captured) {
        close(pipeEnds[1]);
        fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    }
    if (error != 0) {
        if (captured) close(pipeEnds[0]);
        result.reason = std::strerror(error);
        return result;
    }

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    };
    // A pipe is read while the program runs, so that a full pipe never blocks it.
    bool reading = captured;
    int status = 0;
    bool goOn = !whileWaiting || whileWaiting(std::chrono::milliseconds(0));
    for (;;) {
        if (!goOn && !result.stopped) {
            result.stopped = true;
            EndGroup(pid);
        }
        if (reading) reading = ReadAvailable(pipeEnds[0], result.output);
        pid_t ended = waitpid(pid, &status, whileWaiting || captured ? WNOHANG : 0);
        if (ended == pid || (ended < 0 && errno != EINTR)) break;
        if (ended == 0) {
            if (reading) {
                pollfd ready{pipeEnds[0], POLLIN, 0};
                poll(&ready, 1, 20);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (whileWaiting && goOn) goOn = whileWaiting(elapsed());
        }
    }
    if (captured) {
        // What it wrote last; a program it left running may hold the pipe, so no waiting here.
        ReadAvailable(pipeEnds[0], result.output);
        close(pipeEnds[0]);
    }
    result.outcome = TStartOutcome::Started;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace process
