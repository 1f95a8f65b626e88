// TDirSearch: the files of a folder, and with recursion of its subfolders depth first, whose
// names match a mask. Folders whose names begin with "." are never searched.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Files.h"

// Whether a name listed holds a backslash, which Linux allows in a name; a path here, and a
// zip archive, take it for a folder separator.
bool HoldsBackslash(const files::TDirEntry& entry);

class TDirSearch {
public:
    // The start folder plus at most this many levels of subfolders below it.
    static constexpr std::size_t MaxLevels = 21;

    // Opens the start folder's listing (empty: the current folder); EInOutError when it
    // cannot be read.
    TDirSearch(const std::string& startFolder, bool recurse, const std::string& mask);

    // The path of the next matching file (its folder path followed by its name) with its
    // directory entry; an empty text when the search is over. EInOutError when a subfolder
    // cannot be read or lies deeper than MaxLevels allows. A subfolder whose name holds a
    // backslash (legal on Linux) cannot be named by a path, in which a backslash separates
    // folders: it is returned too, not searched, for the caller to report (HoldsBackslash).
    std::string NextFile(files::TDirEntry& entry);

private:
    struct TSearchData {
        std::string path;  // ends in a separator (empty for the current folder)
        std::vector<files::TDirEntry> entries;
        std::size_t index = 0;
    };
    void Push(const std::string& path);

    std::string mask_;
    bool recurse_;
    std::vector<TSearchData> stack_;
};
