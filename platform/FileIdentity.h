// Which file a path names, through any links: its identity on its volume, and the path of the
// file itself. Two paths name the same file exactly when their identities are equal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace files {

struct TFileId {
    std::uint64_t Device = 0;  // st_dev; the volume serial number on Windows
    std::uint64_t Index = 0;   // st_ino; the file index on Windows
    bool operator==(const TFileId&) const = default;
};

// The identity of the file or folder `path` names, links followed; none when nothing is there.
std::optional<TFileId> FileIdOf(const std::string& path);

// The path of the file a symbolic link (or a chain of them) points at, as a full path, when
// `path` names an existing file through links; otherwise `path` unchanged. Windows paths are
// returned unchanged.
std::string ResolveLinks(const std::string& path);

}  // namespace files
