// A fresh, empty folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Files.h"

class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        std::string base = files::TempDir() + BaseName();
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
    // The folder's name before its counter.
    static std::string BaseName();

private:
    std::string path_;
};

// Makes `folder` the current folder of the test, and the earlier one current again when it ends.
// The program itself never changes its current folder.
class InCurrentFolder {
public:
    explicit InCurrentFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InCurrentFolder() {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
    }
    InCurrentFolder(const InCurrentFolder&) = delete;
    InCurrentFolder& operator=(const InCurrentFolder&) = delete;

private:
    std::filesystem::path saved_;
};

#ifdef _WIN32
#include <process.h>
inline long TempFolder::Pid() { return _getpid(); }
// A name that fits 8.3 (VT12345.1), so that its short form is the name itself: Wine makes up the
// short forms of longer names by hashing them, and those of many test folders side by side clash.
inline std::string TempFolder::BaseName() { return "VT" + std::to_string(Pid() % 100000) + "."; }
#else
#include <unistd.h>
inline long TempFolder::Pid() { return getpid(); }
inline std::string TempFolder::BaseName() { return "veldrin-test-" + std::to_string(Pid()) + "-"; }
#endif
