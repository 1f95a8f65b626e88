// The tests' side of the argument probe: where it is, and what it recorded.
#pragma once

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"

namespace probe {

// The probe program, built beside the test programs.
inline std::string Program() {
#ifdef _WIN32
    return files::ProgramDir() + "argument_probe.exe";
#else
    return files::ProgramDir() + "argument_probe";
#endif
}

// Tells probes started from now on (as children of this process) where to write.
inline void SetOutput(const std::string& file) {
#ifdef _WIN32
    _putenv_s("VELDRIN_PROBE_OUTPUT", file.c_str());
#else
    setenv("VELDRIN_PROBE_OUTPUT", file.c_str(), 1);
#endif
}

// The arguments a probe recorded in `file`, waiting for a probe started in the background; nothing
// when none has written after a generous while.
inline std::optional<std::vector<std::string>> Arguments(const std::string& file) {
    for (int wait = 0; wait < 600 && !files::FileExists(file); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!files::FileExists(file)) return std::nullopt;
    std::string bytes = files::ReadFileBytes(file);
    std::vector<std::string> arguments;
    for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
         start = end + 1)
        arguments.push_back(bytes.substr(start, end - start));
    return arguments;
}

}  // namespace probe
