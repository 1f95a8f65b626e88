// Folders seen through symbolic links: where a link points, where a path really lies, and the
// links to folders that a walk through a folder would be led along.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace files {

// The target of the symbolic link `path` names (a trailing separator ignored), as the link
// holds it; none when `path` is no symbolic link.
std::optional<std::string> SymbolicLinkTarget(const std::string& path);

// The full path of `path` with every symbolic link in it resolved, as far as it exists; the
// part that does not exist yet is kept by name. No trailing separator.
std::string RealPath(const std::string& path);

// Whether `path` is the folder `folder`, or lies inside it, once the links in both are
// resolved; the folders are compared by identity, so letter case and links do not mislead it.
bool IsSameOrInside(const std::string& path, const std::string& folder);

struct TFolderLink {
    std::string path;    // the link, as a full path below the folder walked
    std::string target;  // the folder it leads to (RealPath)
};

// The symbolic links to folders anywhere below `folder` (with `recurse` false only in the
// folder itself), found without following any of them; a folder that cannot be read is passed
// over.
std::vector<TFolderLink> FolderLinksBelow(const std::string& folder, bool recurse);

}  // namespace files
