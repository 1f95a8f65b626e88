#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Exception.h"
#include "platform/WinApi.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#endif

namespace files {
namespace {

// Both slashes separate on both platforms: Windows accepts "/" and Linux reads the "\" of paths
// written on Windows; on Windows the drive colon ends a folder part as well.
bool IsDelimiter(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '\\' || c == '/';
#endif
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

std::size_t LastDelimiter(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsDelimiter(path[i - 1])) return i - 1;
    return std::string::npos;
}

BeforeRenameHook beforeRenameHook = nullptr;

#ifdef _WIN32

std::string ErrorText(DWORD code) {
    char* buffer = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length ? std::string(buffer, length) : "error " + std::to_string(code);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::uint32_t DosDateTimeOf(const FILETIME& utc) {
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0);
    return (std::uint32_t(date) << 16) | time;
}

#else

// The path as Linux reads it: a backslash separates, as it does on Windows.
std::string Native(const std::string& path) { return NormalizeSeparators(path); }

// The attribute word Windows would report, derived from the mode and the name.
std::uint32_t AttributesOf(const std::string& name, const struct stat& st) {
    std::uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attributes |= faArchive;
    else
        attributes |= faSysFile;  // a device, pipe or socket: nothing a plain file reader can use
    if (!(st.st_mode & S_IWUSR)) attributes |= faReadOnly;
    if (!name.empty() && name[0] == '.') attributes |= faHidden;
    return attributes;
}

std::uint32_t DosDateTimeOf(std::time_t mtime) {
    std::tm local{};
    if (!localtime_r(&mtime, &local)) return DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0);
    return DosDateTimeFromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec);
}

DirEntry EntryOf(const std::string& name, const struct stat& st) {
    return DirEntry{name, AttributesOf(name, st), static_cast<std::uint64_t>(st.st_size),
                    DosDateTimeOf(st.st_mtime)};
}

#endif

}  // namespace

#ifdef _WIN32
std::string LastErrorText() { return ErrorText(GetLastError()); }
#else
std::string LastErrorText() { return std::strerror(errno); }
#endif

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

std::string ExtractFileDir(const std::string& path) {
    std::size_t i = LastDelimiter(path);
    if (i == std::string::npos) return std::string();
    // The separator of a root ("/", "C:\") stays, any other goes.
    if (i > 0 && IsSlash(path[i]) && !IsDelimiter(path[i - 1])) return path.substr(0, i);
    return path.substr(0, i + 1);
}

std::string ExtractFilePath(const std::string& path) {
    std::size_t i = LastDelimiter(path);
    return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::uint32_t DosDateTimeFromLocal(int year, int month, int day, int hour, int minute, int second) {
    // MS-DOS dates cover 1980 to 2107; times outside are pinned to the nearest end.
    if (year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);
    if (year > 2107)
        return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    std::uint32_t date = (std::uint32_t(year - 1980) << 9) | (std::uint32_t(month) << 5) | day;
    std::uint32_t time = (std::uint32_t(hour) << 11) | (std::uint32_t(minute) << 5) | (second / 2);
    return (date << 16) | time;
}

std::string ProgramDir() { return ExtractFilePath(ProgramPath()); }

std::string ReadFileBytes(const std::string& path) {
#ifdef _WIN32
    std::FILE* file = std::fopen(path.c_str(), "rb");
#else
    std::FILE* file = std::fopen(Native(path).c_str(), "rb");
#endif
    if (!file) throw EFOpenError("Cannot open file \"" + path + "\". " + LastErrorText());
    std::string bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    std::string reason = failed ? LastErrorText() : std::string();
    std::fclose(file);
    if (failed) throw EInOutError("Cannot read file \"" + path + "\". " + reason);
    return bytes;
}

void SetBeforeRenameHook(BeforeRenameHook hook) { beforeRenameHook = hook; }

#ifdef _WIN32

std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::string result(needed, '\0');
    DWORD length = GetFullPathNameA(path.c_str(), needed, result.data(), nullptr);
    result.resize(length < needed ? length : 0);
    return result;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static bool MakeDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string CurrentDir() {
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    std::string result(needed, '\0');
    DWORD length = GetCurrentDirectoryA(needed, result.data());
    result.resize(length < needed ? length : 0);
    return result;
}

bool SetCurrentDir(const std::string& path) { return SetCurrentDirectoryA(path.c_str()) != 0; }

std::string ProgramPath() {
    std::string result(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, result.data(), DWORD(result.size()));
        if (length < result.size()) {
            result.resize(length);
            return result;
        }
        result.resize(result.size() * 2);
    }
}

std::string TempDir() {
    char buffer[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    return IncludeTrailingDelimiter(std::string(buffer, length <= MAX_PATH ? length : 0));
}

std::vector<DirEntry> ListDirectory(const std::string& folder) {
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((IncludeTrailingDelimiter(folder) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
        throw EInOutError("Cannot list folder \"" + folder + "\". " + LastErrorText());
    }
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back(DirEntry{name, found.dwFileAttributes,
                                   (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                                   DosDateTimeOf(found.ftLastWriteTime)});
    } while (FindNextFileA(search, &found));
    DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        throw EInOutError("Cannot list folder \"" + folder + "\". " + ErrorText(error));
    return entries;
}

bool GetEntryInfo(const std::string& path, DirEntry& info) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    info = DirEntry{ExtractFileName(path), data.dwFileAttributes,
                    (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                    DosDateTimeOf(data.ftLastWriteTime)};
    return true;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    static unsigned counter = 0;
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = path + ".tmp." + std::to_string(GetCurrentProcessId()) + "." +
               std::to_string(++counter);
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE)
        throw EFCreateError("Cannot create file \"" + temp + "\". " + LastErrorText());

    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(file);
    std::string reason = ok ? std::string() : LastErrorText();
    CloseHandle(file);
    try {
        if (!ok) throw EInOutError("Cannot write file \"" + temp + "\". " + reason);
        if (beforeRenameHook) beforeRenameHook(temp);
        if (!MoveFileExA(temp.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw EInOutError("Cannot replace file \"" + path + "\". " + LastErrorText());
    } catch (...) {
        DeleteFileA(temp.c_str());
        throw;
    }
}

#else

std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    std::string text = NormalizeSeparators(path);
    if (text[0] != '/') text = CurrentDir() + '/' + text;
    // Lexical expansion, as on Windows: "." and ".." are resolved by name, and nothing needs to
    // exist.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += '/' + part;
    if (result.empty() || text.back() == '/') result += '/';
    return result;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool MakeDirectory(const std::string& path) {
    return mkdir(Native(path).c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(path));
}

bool DeleteFile(const std::string& path) { return unlink(Native(path).c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

std::string CurrentDir() {
    std::string result(256, '\0');
    while (!getcwd(result.data(), result.size())) {
        if (errno != ERANGE) return std::string();
        result.resize(result.size() * 2);
    }
    result.resize(std::strlen(result.c_str()));
    return result;
}

bool SetCurrentDir(const std::string& path) { return chdir(Native(path).c_str()) == 0; }

std::string ProgramPath() {
    std::string result(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", result.data(), result.size());
        if (length < 0) return std::string();
        if (std::size_t(length) < result.size()) {
            result.resize(length);
            return result;
        }
        result.resize(result.size() * 2);
    }
}

std::string TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    return IncludeTrailingDelimiter(tmp && *tmp ? tmp : "/tmp");
}

std::vector<DirEntry> ListDirectory(const std::string& folder) {
    std::string prefix = IncludeTrailingDelimiter(Native(folder));
    DIR* dir = opendir(prefix.c_str());
    if (!dir) throw EInOutError("Cannot list folder \"" + folder + "\". " + LastErrorText());
    std::vector<DirEntry> entries;
    for (;;) {
        errno = 0;  // readdir reports its errors only through errno
        dirent* item = readdir(dir);
        if (!item) break;
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (lstat((prefix + name).c_str(), &st) != 0) continue;  // gone since it was listed
        // A link to a file counts as that file. Links to folders are not followed (a search
        // would loop), and devices, pipes and sockets are left out (reading one could block).
        if (S_ISLNK(st.st_mode) &&
            (stat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
            continue;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        entries.push_back(EntryOf(name, st));
    }
    int error = errno;
    closedir(dir);
    if (error != 0)
        throw EInOutError("Cannot list folder \"" + folder + "\". " + std::strerror(error));
    return entries;
}

bool GetEntryInfo(const std::string& path, DirEntry& info) {
    struct stat st;
    std::string native = Native(path);
    if (native.empty() || stat(native.c_str(), &st) != 0) return false;
    info = EntryOf(ExtractFileName(native), st);
    return true;
}

void WriteFileAtomically(const std::string& given, const std::string& bytes) {
    const std::string path = Native(given);
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(++counter);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw EFCreateError("Cannot create file \"" + temp + "\". " + LastErrorText());

    // A replaced file keeps its permissions.
    struct stat old;
    if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);

    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) done += std::size_t(written);
    }
    ok = ok && fsync(fd) == 0;
    std::string reason = ok ? std::string() : LastErrorText();
    ok = close(fd) == 0 && ok;
    try {
        if (!ok) throw EInOutError("Cannot write file \"" + temp + "\". " + reason);
        if (beforeRenameHook) beforeRenameHook(temp);
        if (rename(temp.c_str(), path.c_str()) != 0)
            throw EInOutError("Cannot replace file \"" + path + "\". " + LastErrorText());
    } catch (...) {
        unlink(temp.c_str());
        throw;
    }
    // Makes the rename itself durable.
    std::string dir = ExtractFileDir(path);
    int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
}

#endif

bool ForceDirectories(const std::string& path) {
    std::string folder = NormalizeSeparators(path);
    while (folder.size() > 1 && IsSlash(folder.back())) folder.pop_back();
    if (folder.empty()) return false;
    if (DirectoryExists(folder)) return true;
    std::string parent = ExtractFileDir(folder);
    if (!parent.empty() && parent != folder && !ForceDirectories(parent)) return false;
    return MakeDirectory(folder);
}

}  // namespace files
