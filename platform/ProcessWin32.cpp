// Programs started through CreateProcessA and found through SearchPathA.
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/WinApi.h"

namespace process {

namespace {

// The handles a captured program gets: the writing end of a pipe as its standard output and
// error, NUL as its input. Only these two are inherited.
struct TCapturePipe {
    HANDLE read = nullptr, write = nullptr, input = nullptr;
    std::vector<char> attributes;  // the list of the handles to inherit

    ~TCapturePipe() {
        for (HANDLE handle : {read, write, input})
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (!attributes.empty())
            DeleteProcThreadAttributeList(
                reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data()));
    }

    bool Open(STARTUPINFOEXA& startup) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        if (!CreatePipe(&read, &write, &inherited, 0)) return false;
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, 0, nullptr);
        if (input == INVALID_HANDLE_VALUE) return false;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.resize(size);
        auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            attributes.clear();
            return false;
        }
        handles[0] = write;
        handles[1] = input;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                       sizeof handles, nullptr, nullptr))
            return false;
        startup.StartupInfo.cb = sizeof startup;
        startup.lpAttributeList = list;
        startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = input;
        startup.StartupInfo.hStdOutput = write;
        startup.StartupInfo.hStdError = write;
        return true;
    }

    // Reads what the pipe holds now, without waiting.
    void ReadAvailable(std::string& output) {
        char buffer[4096];
        DWORD available = 0, got = 0;
        while (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
            KeepOutput(output, std::string_view(buffer, got));
    }

    HANDLE handles[2] = {};
};

// The job the program runs in: what it starts belongs to it as well, and closing the job ends
// everything in it. A system that refuses the job (an older one, inside a job of its own) runs
// the program alone, and a stop ends the program alone.
class TJob {
public:
    TJob() : job_(CreateJobObjectA(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (job_ && !SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits,
                                             sizeof limits)) {
            CloseHandle(job_);
            job_ = nullptr;
        }
    }
    ~TJob() {
        if (job_) CloseHandle(job_);
    }
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    // Puts the suspended program in the job, then lets it run.
    void Start(const PROCESS_INFORMATION& child) {
        if (job_ && !AssignProcessToJobObject(job_, child.hProcess)) {
            CloseHandle(job_);
            job_ = nullptr;
        }
        ResumeThread(child.hThread);
    }
    void End(HANDLE process) {
        constexpr UINT StoppedCode = 128 + 15;  // as a Linux program SIGTERM ended
        if (!job_ || !TerminateJobObject(job_, StoppedCode)) TerminateProcess(process, StoppedCode);
    }

private:
    HANDLE job_;
};

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
    char found[MAX_PATH + 1];
    DWORD length =
        name.empty() ? 0 : SearchPathA(nullptr, name.c_str(), ".exe", sizeof found, found, nullptr);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::string(found, length);
}

TRunResult RunAndWait(const std::vector<std::string>& arguments, const std::string& workingDir,
                      const std::string& consoleTitle, const TWaitingHandler& whileWaiting,
                      TOutput output) {
    TRunResult result;
    if (!arguments.empty()) result.program = arguments[0];
    if (!workingDir.empty() && !files::DirectoryExists(workingDir)) {
        result.outcome = TStartOutcome::FolderMissing;
        result.reason = workingDir;
        return result;
    }
    // Named as found, as the status line names it.
    if (std::optional<std::string> found = FindProgram(result.program))
        result.program = files::ExtractFileName(*found);
    STARTUPINFOEXA extended{};
    STARTUPINFOA& startup = extended.StartupInfo;
    GetStartupInfoA(&startup);
    // The child inherits no handles (but the capture's), so our own standard handles (set when
    // we were started with redirection) would mean nothing to it; and a title read as a
    // shortcut's path would be lost.
    startup.dwFlags &= ~static_cast<DWORD>(STARTF_USESTDHANDLES | STARTF_TITLEISLINKNAME);
    std::string title = consoleTitle;
    startup.lpTitle = title.data();
    const bool captured = output == TOutput::Captured;
    TCapturePipe pipe;
    if (captured && !pipe.Open(extended)) {
        result.reason = files::LastErrorText();
        return result;
    }
    std::string line = JoinCommandLine(arguments);  // CreateProcessA may write into it
    PROCESS_INFORMATION child{};
    TJob job;
    const DWORD flags = CREATE_SUSPENDED | (captured ? EXTENDED_STARTUPINFO_PRESENT : 0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, captured, flags, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &child)) {
        DWORD error = GetLastError();
        if (arguments.empty() || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            result.outcome = TStartOutcome::ProgramNotFound;
        else
            result.reason = files::LastErrorText();
        return result;
    }
    job.Start(child);
    const ULONGLONG start = GetTickCount64();
    if (captured) {  // the child holds its own copy
        CloseHandle(pipe.write);
        pipe.write = nullptr;
    }
    // A pipe is read while the program runs, so that a full pipe never blocks it.
    if (whileWaiting || captured) {
        bool goOn = !whileWaiting || whileWaiting(std::chrono::milliseconds(0));
        for (;;) {
            if (!goOn && !result.stopped) {
                result.stopped = true;
                job.End(child.hProcess);
            }
            if (WaitForSingleObjectEx(child.hProcess, 20, FALSE) != WAIT_TIMEOUT) break;
            if (captured) pipe.ReadAvailable(result.output);
            if (whileWaiting && goOn)
                goOn = whileWaiting(std::chrono::milliseconds(GetTickCount64() - start));
        }
        if (captured) pipe.ReadAvailable(result.output);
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
