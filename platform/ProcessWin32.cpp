// Programs started through CreateProcessA and found through SearchPathA.
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/WinApi.h"

namespace process {

std::optional<std::string> FindProgram(const std::string& name) {
    char found[MAX_PATH + 1];
    DWORD length =
        name.empty() ? 0 : SearchPathA(nullptr, name.c_str(), ".exe", sizeof found, found, nullptr);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::string(found, length);
}

TRunResult RunAndWait(const std::vector<std::string>& arguments, const std::string& workingDir,
                      const std::string& consoleTitle, const WaitingHandler& whileWaiting) {
    TRunResult result;
    if (!arguments.empty()) result.program = arguments[0];
    if (!workingDir.empty() && !files::DirectoryExists(workingDir)) {
        result.outcome = TStartOutcome::FolderMissing;
        result.reason = workingDir;
        return result;
    }
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    // The child inherits no handles, so our own standard handles (set when we were started with
    // redirection) would mean nothing to it; and a title read as a shortcut's path would be lost.
    startup.dwFlags &= ~static_cast<DWORD>(STARTF_USESTDHANDLES | STARTF_TITLEISLINKNAME);
    std::string title = consoleTitle;
    startup.lpTitle = title.data();
    std::string line = JoinCommandLine(arguments);  // CreateProcessA may write into it
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &child)) {
        DWORD error = GetLastError();
        if (arguments.empty() || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            result.outcome = TStartOutcome::ProgramNotFound;
        else
            result.reason = files::LastErrorText();
        return result;
    }
    const ULONGLONG start = GetTickCount64();
    if (whileWaiting) {
        whileWaiting(std::chrono::milliseconds(0));
        while (WaitForSingleObjectEx(child.hProcess, 20, FALSE) == WAIT_TIMEOUT)
            whileWaiting(std::chrono::milliseconds(GetTickCount64() - start));
    } else {
        WaitForSingleObjectEx(child.hProcess, INFINITE, FALSE);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    result.outcome = TStartOutcome::Started;
    result.exitCode = int(exitCode);
    return result;
}

}  // namespace process
