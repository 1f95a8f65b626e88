// A fresh, empty folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Files.h"

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        std::string base = files::TempDir() + "veldrin-test-" + std::to_string(Pid()) + "-";
        do path_ = base + std::to_string(++counter);
        while (files::DirectoryExists(path_));
        files::ForceDirectories(path_);
        path_ = files::IncludeTrailingDelimiter(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, with trailing separator.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

    static long Pid();

private:
    std::string path_;
};

#ifdef _WIN32
#include <process.h>
inline long TempFolder::Pid() { return _getpid(); }
#else
#include <unistd.h>
inline long TempFolder::Pid() { return getpid(); }
#endif
