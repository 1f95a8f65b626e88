// ExpandFilesList: turns the zip writer's file list into the files one operation compresses
// (plain entries resolved against the root folder, wildcard entries searched) and adds up
// their sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zip/ZipRecords.h"

struct TFileSelectionOptions {
    std::string RootDir;  // empty or ending in a separator
    bool Recurse = false;
    // The archive being written, never selected, however a path names it (another spelling, a
    // link): an existing archive is recognised as the same file, a new one by its full path.
    std::string ZipName;
    // zaFreshen: only files whose stored name (StoredName of the path: directory part plus file
    // name, as the writer would store it; none when it cannot be stored) is an entry of Existing
    // are kept. Existing may be null (no archive loaded), and then nothing is kept.
    bool Freshen = false;
    const TSortedZip* Existing = nullptr;
    std::function<std::optional<std::string>(const std::string& path)> StoredName;
    // A plain entry that names nothing, as it was looked up.
    std::function<void(const std::string& FName)> OnNoSuchFile;
    // A file left out although it exists, and why: its name holds a backslash (Linux), which a
    // path here and a zip archive take for a folder separator, so that it cannot be stored,
    // opened or deleted under its name.
    std::function<void(const std::string& FName, const std::string& Message)> OnFileError;
};

// Rewrites `filesList` in place: the surviving plain entries in their order (a bare name
// prefixed with RootDir), then what each wildcard entry found, pattern by pattern. Returns the
// total size of the selected files (the writer's TotalBytes). EInOutError when a pattern's
// folder cannot be searched.
std::int64_t ExpandFilesList(std::vector<std::string>& filesList,
                             const TFileSelectionOptions& options);
