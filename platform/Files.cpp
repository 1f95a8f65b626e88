/*
 * Implements the file functions that need little from the system: taking paths apart, packing
 * MS-DOS times, reading whole files and creating chains of folders. The functions that extract
 * parts of a path work on its text alone and share LastDelimiter, which leaves the choice of
 * delimiters to the native layer. Both readers go through ReadUpTo, which turns failures into
 * exceptions carrying the path and the reason.
 */
#include "platform/Files.h"

#include <cstdio>
#include <limits>

#include "platform/Exception.h"
#include "platform/FilesNative.h"

namespace files {
namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

std::size_t LastDelimiter(const std::string& path) {
    // Runs one past the index it tests, as an unsigned index cannot drop below zero; an empty path
    // gives npos.
    for (std::size_t i = path.size(); i > 0; --i)
        if (native::IsDelimiter(path[i - 1])) return i - 1;
    return std::string::npos;
}

}  // namespace

std::string NormalizeSeparators(const std::string& path) {
    std::string result = path;
    for (char& c : result)
        if (IsSlash(c)) c = PathDelim;
    return result;
}

std::string IncludeTrailingDelimiter(const std::string& path) {
    if (path.empty() || IsSlash(path.back())) return path;
    return path + PathDelim;
}

std::string ExtractFileName(const std::string& path) {
    std::size_t i = LastDelimiter(path);
    return i == std::string::npos ? path : path.substr(i + 1);
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives an empty text. A delimiter that is not
// a slash is kept.
std::string ExtractFileDir(const std::string& path) {
    std::size_t i = LastDelimiter(path);
    if (i == std::string::npos) return std::string();
    // The separator of a root ("/", "C:\") stays, any other goes.
    if (i > 0 && IsSlash(path[i]) && !native::IsDelimiter(path[i - 1])) return path.substr(0, i);
    return path.substr(0, i + 1);
}

std::string ExtractFilePath(const std::string& path) {
    std::size_t i = LastDelimiter(path);
    return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    // Searches the name only, so a dot in a folder's name does not count.
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::uint32_t DosDateTimeFromLocal(int year, int month, int day, int hour, int minute, int second) {
    // MS-DOS dates cover 1980 to 2107; times outside are pinned to the nearest end.
    if (year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);
    if (year > 2107)
        return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    // Seconds are stored halved, so odd ones round down: 2024-03-15 10:30:45 packs to date 0x586F
    // and time 0x53D6, together 0x586F53D6.
    std::uint32_t date = (std::uint32_t(year - 1980) << 9) | (std::uint32_t(month) << 5) | day;
    std::uint32_t time = (std::uint32_t(hour) << 11) | (std::uint32_t(minute) << 5) | (second / 2);
    return (date << 16) | time;
}

std::string ProgramDir() { return ExtractFilePath(ProgramPath()); }

namespace {

// The file's bytes, no more than one block past `limit`.
std::string ReadUpTo(const std::string& path, std::uint64_t limit) {
    std::FILE* file = std::fopen(native::Path(path).c_str(), "rb");
    if (!file) throw EFOpenError("Cannot open file \"" + path + "\". " + LastErrorText());
    std::string bytes;
    char buffer[65536];
    std::size_t got;
    // May read past the limit on purpose: the surplus is how ReadTextFile tells a file that is too
    // large from one of exactly `limit` bytes.
    while (bytes.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    // Fetched before fclose, which may change the last error.
    std::string reason = failed ? LastErrorText() : std::string();
    std::fclose(file);
    if (failed) throw EInOutError("Cannot read file \"" + path + "\". " + reason);
    return bytes;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    return ReadUpTo(path, std::numeric_limits<std::uint64_t>::max());
}

std::string ReadTextFile(const std::string& path, std::uint64_t limit) {
    // A missing path passes this test, so ReadUpTo reports it with the system's reason.
    if (FileExists(path) && !native::IsRegularFile(native::Path(path)))
        throw EFOpenError("Cannot open file \"" + path + "\". It is not a regular file");
    std::string bytes = ReadUpTo(path, limit);
    if (bytes.size() > limit)
        throw EInOutError("The file \"" + path + "\" is larger than " + std::to_string(limit) +
                          " bytes, the most a template or notes file may hold");
    return bytes;
}

bool ForceDirectories(const std::string& path) {
    std::string folder = NormalizeSeparators(path);
    while (folder.size() > 1 && IsSlash(folder.back())) folder.pop_back();
    if (folder.empty()) return false;
    if (DirectoryExists(folder)) return true;
    // Trailing separators are gone by now, so this is the real parent. With only "a" present,
    // "a/b/c" creates "a/b" and then itself; an empty parent, or one equal to the folder, ends the
    // recursion.
    std::string parent = ExtractFileDir(folder);
    if (!parent.empty() && parent != folder && !ForceDirectories(parent)) return false;
    return native::MakeDirectory(folder);
}

std::set<std::string> FileNameKeys(const std::string& folder) {
    std::set<std::string> keys;
    try {
        // The listing is complete before the first insert, so a failure leaves the set empty, not
        // partial.
        for (const TDirEntry& entry : ListDirectory(folder))
            if (!(entry.attributes & faDirectory)) keys.insert(FileNameKey(entry.name));
    } catch (const EInOutError&) {}
    return keys;
}

}  // namespace files
