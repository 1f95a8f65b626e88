// Programs started through CreateProcessA and found through SearchPathA.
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

}  // namespace process
