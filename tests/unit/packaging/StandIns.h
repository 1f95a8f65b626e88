// The stand-in archivers: their folder, a PATH of the test's choosing, and the log they write.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"

inline void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

// PATH is the given folder alone while the object lives; the log file of the stand-ins is set.
class ArchiverPath {
public:
    explicit ArchiverPath(const std::string& folder, const std::string& logFile) {
        const char* old = std::getenv("PATH");
        saved_ = old ? old : "";
        SetEnv("PATH", folder);
        SetEnv("VELDRIN_STANDIN_LOG", logFile);
    }
    ~ArchiverPath() { SetEnv("PATH", saved_); }
    ArchiverPath(const ArchiverPath&) = delete;
    ArchiverPath& operator=(const ArchiverPath&) = delete;

    // Where the build puts the stand-in "rar" and "ace" programs, beside the tests' folder.
    static std::string StandIns() {
        return files::FullPath(files::ProgramDir() + ".." + files::PathDelim + "standins" +
                               files::PathDelim);
    }

private:
    std::string saved_;
};

// One stand-in run as its log file records it.
struct StandInRun {
    std::string program, cwd, title;
    std::vector<std::string> args;
};

inline std::vector<StandInRun> ReadStandInLog(const std::string& logFile) {
    std::vector<StandInRun> runs;
    if (!files::FileExists(logFile)) return runs;
    std::string text = files::ReadFileBytes(logFile);
    StandInRun run;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        auto value = [&line](const char* key) {
            std::string prefix = std::string(key) + "=";
            return line.rfind(prefix, 0) == 0 ? std::optional(line.substr(prefix.size()))
                                              : std::nullopt;
        };
        if (auto v = value("program"))
            run.program = *v;
        else if (auto v = value("cwd"))
            run.cwd = *v;
        else if (auto v = value("title"))
            run.title = *v;
        else if (auto v = value("arg"))
            run.args.push_back(*v);
        else if (line == "end")
            runs.push_back(std::exchange(run, StandInRun{}));
    }
    return runs;
}
