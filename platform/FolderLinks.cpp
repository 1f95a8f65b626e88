/*
 * Resolves symbolic links through std::filesystem, passing error codes to its file queries. Paths
 * lose their trailing separator first, because "link/" can name the folder behind a link instead
 * of the link. RealPath serves the others: IsSameOrInside compares file identities from the
 * resolved path upwards, and FolderLinksBelow pairs each link it finds with its resolved target.
 */
#include "platform/FolderLinks.h"

#include <filesystem>

#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace files {

namespace {

// A root ("/", "C:\") keeps its separator.
fs::path WithoutTrailingSeparator(const std::string& path) {
    std::string native = NormalizeSeparators(path);
    // "C:" without its separator would mean the current folder of that drive. "/a//" becomes "/a".
    while (native.size() > 1 && native.back() == PathDelim && native[native.size() - 2] != ':')
        native.pop_back();
    return fs::path(native);
}

}  // namespace

std::optional<std::string> SymbolicLinkTarget(const std::string& path) {
    std::error_code error;
    const fs::path link = WithoutTrailingSeparator(path);
    if (link.empty() || !fs::is_symlink(fs::symlink_status(link, error))) return std::nullopt;
    fs::path target = fs::read_symlink(link, error);
    if (error) return std::nullopt;
    return target.string();
}

std::string RealPath(const std::string& path) {
    std::error_code error;
    const fs::path full = WithoutTrailingSeparator(FullPath(path));
    fs::path real = fs::weakly_canonical(full, error);
    return (error ? full : real).string();
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
    const std::optional<TFileId> wanted = FileIdOf(RealPath(folder));
    if (!wanted) return false;
    // For "/a/b/c" this tries the path itself, "/a/b", "/a" and "/". A part that does not exist
    // yet matches nothing, and the root, which is its own parent, ends the loop.
    for (fs::path p(RealPath(path));; p = p.parent_path()) {
        if (FileIdOf(p.string()) == wanted) return true;
        if (p == p.parent_path() || p.empty()) return false;
    }
}

std::vector<TFolderLink> FolderLinksBelow(const std::string& folder, bool recurse) {
    std::vector<TFolderLink> links;
    std::error_code error;
    auto note = [&links](const fs::directory_entry& entry) {
        std::error_code ignored;
        // is_directory follows the link, so links to files and broken links are left out.
        if (entry.is_symlink(ignored) && fs::is_directory(entry.path(), ignored))
            links.push_back({entry.path().string(), RealPath(entry.path().string())});
    };
    const fs::path root = WithoutTrailingSeparator(FullPath(folder));
    const auto options = fs::directory_options::skip_permission_denied;
    if (!recurse) {
        for (fs::directory_iterator it(root, options, error), end; !error && it != end;
             it.increment(error))
            note(*it);
        return links;
    }
    // The iterator does not enter linked folders unless told to, so a link back to a parent causes
    // no endless walk.
    for (fs::recursive_directory_iterator it(root, options, error), end; !error && it != end;
         it.increment(error))
        note(*it);
    return links;
}

}  // namespace files
