/*
 * Uses stat to identify the file a path leads to, and lstat with realpath to find its resolved
 * name.
 */
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace files {

std::optional<TFileId> FileIdOf(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(NormalizeSeparators(path).c_str(), &st) != 0) return std::nullopt;
    return TFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string ResolveLinks(const std::string& path) {
    struct stat st;
    const std::string native = NormalizeSeparators(path);
    // lstat does not follow a final link, so a path whose last part is no link returns exactly as
    // given.
    if (native.empty() || ::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(native.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace files
