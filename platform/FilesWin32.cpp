// Files and folders through the "A" functions of the Windows API; folders are listed through
// the "W" ones.
#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FilesNative.h"
#include "platform/WideText.h"
#include "platform/WinApi.h"

namespace files {
namespace {

// With ALLOCATE_BUFFER the function stores the address of its own buffer in `buffer`, hence the
// cast and the LocalFree. IGNORE_INSERTS leaves marks such as %1 as they are, since no arguments
// are passed for them.
std::string ErrorText(DWORD code) {
    char* buffer = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    // An unknown code has no message and gives, for example, "error 12345"; `buffer` is then still
    // null, which LocalFree accepts.
    std::string text = length ? std::string(buffer, length) : "error " + std::to_string(code);
    LocalFree(buffer);
    // System messages end in a line break, which would split the sentence they are put into.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::uint32_t DosDateTimeOf(const FILETIME& utc) {
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0);
    // The date takes the upper half. 5 March 2024, 12:30:10 gives the date 0x5865 and the time
    // 0x63C5, together 0x586563C5. A time outside the DOS range, which starts in 1980, takes the
    // fallback above.
    return (std::uint32_t(date) << 16) | time;
}

}  // namespace

// Both slashes separate, and the drive colon ends a folder part as well.
bool native::IsDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }

// Windows takes either slash itself.
std::string native::Path(const std::string& path) { return path; }

bool native::MakeDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The code belongs to the thread and lasts only until another call sets it, so this has to follow
// the failed call directly.
std::string LastErrorText() { return ErrorText(GetLastError()); }

// The Microsoft form of localtime_s takes the result first and returns zero on success.
bool LocalTime(std::time_t moment, std::tm& local) { return localtime_s(&local, &moment) == 0; }

std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    // Asked with no buffer, the function counts the terminating zero; with a large enough one it
    // does not. For "C:\a" the two calls return 5 and 4.
    DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::string result(needed, '\0');
    DWORD length = GetFullPathNameA(path.c_str(), needed, result.data(), nullptr);
    // A length that is not below `needed` means that the path no longer fitted, as when the
    // current folder changed between the calls; the result is then empty.
    result.resize(length < needed ? length : 0);
    return result;
}

// c:\x and \\server\x stand on their own; \x lies on the drive of `folder`; c:x lies below
// `folder` when that is on drive c: (else in that drive's current folder, as the system has it);
// any other path lies below `folder`.
std::string FullPathFrom(const std::string& folder, const std::string& path) {
    if (path.empty()) return path;
    const std::string text = NormalizeSeparators(path);
    const bool onDrive = text.size() >= 2 && text[1] == ':';
    const bool fromRoot = text[0] == '\\';
    const bool folderOnDrive = folder.size() >= 2 && folder[1] == ':';
    // With the folder "C:\data", "c:x" becomes "C:\data\x", and "c:" alone becomes the folder
    // itself.
    if (onDrive && (text.size() == 2 || text[2] != '\\') && folderOnDrive &&
        SameTextAscii(text.substr(0, 1), folder.substr(0, 1)))
        return FullPath(IncludeTrailingDelimiter(folder) + text.substr(2));
    // This has to come after the test above, because `onDrive` holds for "c:x" as well as for
    // "c:\x".
    if (onDrive || (fromRoot && (text.size() > 1 && text[1] == '\\'))) return FullPath(text);
    // With the folder "C:\data", "\x" becomes "C:\x". A folder without a drive letter leaves the
    // choice of drive to the system.
    if (fromRoot) return FullPath(folderOnDrive ? folder.substr(0, 2) + text : text);
    return FullPath(IncludeTrailingDelimiter(NormalizeSeparators(folder)) + text);
}

// The attributes are those of the name itself: a symbolic link is not followed, so a link to a
// file counts even when its target is gone.
bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so without the first test a
    // missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows has no such signal; WriteFile reports the failure itself.
void FailWritesPastSizeLimit() {}

bool native::IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool CreateDir(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

std::string CreatePrivateDir(const std::string& parent, const std::string& prefix) {
    // CreateDirectoryA makes only a folder that is not there yet, so a name taken is tried again.
    const std::string start = IncludeTrailingDelimiter(parent) + prefix +
                              std::to_string(native::ProcessId()) + "-" +
                              std::to_string(GetTickCount()) + "-";
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = start + std::to_string(attempt);
        if (CreateDirectoryA(path.c_str(), nullptr)) return IncludeTrailingDelimiter(path);
        // Only a taken name is worth another try. Any other error, such as a missing parent, would
        // come back each time, so the loop ends and the exception reports it.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw EFCreateError("Cannot create a folder in \"" + parent + "\": " + LastErrorText());
}

bool RemoveEmptyDir(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

std::optional<std::string> ShortPathName(const std::string& path) {
    char buffer[1000];
    DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    // Zero means failure, as for a path that does not exist. A length of the buffer's size or more
    // is the room needed, and the buffer then holds no result.
    if (length == 0 || length >= sizeof buffer) return std::nullopt;
    return std::string(buffer, length);
}

// Windows takes names that differ only in letter case for the same file, so "README.TXT" and
// "readme.txt" share one key.
std::string FileNameKey(const std::string& name) { return LowerAscii(name); }

bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    // The flag makes this replace an existing file as `rename` does on Linux. Without
    // MOVEFILE_COPY_ALLOWED a move to another drive fails.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string CurrentDir() {
    // The same two steps as in FullPath: the first count includes the terminating zero, the second
    // does not. A failure gives an empty string.
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    std::string result(needed, '\0');
    DWORD length = GetCurrentDirectoryA(needed, result.data());
    result.resize(length < needed ? length : 0);
    return result;
}

std::string ProgramPath() {
    std::string result(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, result.data(), DWORD(result.size()));
        // A path that is cut fills the whole buffer, so only a shorter result is known to be
        // complete. The buffer grows from 260 to 520 and so on.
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

std::vector<TDirEntry> ListDirectory(const std::string& folder) {
    // Listed in UTF-16, so that a name the ANSI code page cannot carry is refused by name rather
    // than handed on with "?" in it, which would be taken as a wildcard or miss the file.
    std::vector<TDirEntry> entries;
    WIN32_FIND_DATAW found;
    const std::wstring pattern = widetext::Widen(IncludeTrailingDelimiter(folder) + "*", CP_ACP);
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has no "." entry, so nothing matches the pattern there and
        // the list is empty. A folder that does not exist gives a different error and throws.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
        throw EInOutError("Cannot list folder \"" + folder + "\". " + LastErrorText());
    }
    do {
        const std::wstring wide = found.cFileName;
        // `continue` goes to the loop's condition, which fetches the next entry.
        if (wide == L"." || wide == L"..") continue;
        const std::optional<std::string> name = widetext::Narrow(wide, CP_ACP);
        if (!name) {
            // The search has to be closed before the throw, since no object owns it. One such name
            // refuses the whole listing.
            FindClose(search);
            throw EInOutError("Folder \"" + folder + "\" holds \"" + widetext::Describe(wide) +
                              "\", whose name has characters outside the ANSI code page " +
                              std::to_string(GetACP()) + "; rename it to use it here");
        }
        // The size comes in two halves: high 1 and low 0 are 4,294,967,296 bytes.
        entries.push_back(TDirEntry{*name, found.dwFileAttributes,
                                    (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                                    DosDateTimeOf(found.ftLastWriteTime)});
    } while (FindNextFileW(search, &found));
    // Read before FindClose can change it. The loop also ends when FindNextFileW fails, and only
    // ERROR_NO_MORE_FILES means that the list is complete.
    DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        throw EInOutError("Cannot list folder \"" + folder + "\". " + ErrorText(error));
    return entries;
}

std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) {
    ULARGE_INTEGER available;
    // The first figure is what the calling user may still use, so a disk quota lowers it.
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}

bool GetEntryInfo(const std::string& path, TDirEntry& info) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // `info` stays as it was on failure. The file is not opened, so one that another program holds
    // locked can still be described.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    info = TDirEntry{ExtractFileName(path), data.dwFileAttributes,
                     (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     DosDateTimeOf(data.ftLastWriteTime)};
    return true;
}

bool native::CreateNew(const std::string& path, const std::string&, bool& exists) {
    // A new file in the folder gets the folder's inherited security.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW checks and creates in one step. The error is read at once; `exists` stays false
    // for other failures, such as a missing folder.
    exists = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::intptr_t native::OpenForAppend(const std::string& path) {
    // Full write access, which FlushFileBuffers asks for; writes go on at the end.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    // The position is set once, not before each write as with O_APPEND on Linux. The share mode of
    // zero above keeps others from opening the file and moving its end meanwhile.
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END)) {
        // CloseHandle may change the error code, so it is saved and put back for LastErrorText.
        const DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error);
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(file);
}

bool native::WriteAll(std::intptr_t handle, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < count;) {
        // WriteFile takes a 32-bit count, so the data goes in pieces of at most 1 MiB: 2,621,440
        // bytes are written as 1,048,576 twice and then 524,288.
        const DWORD piece = DWORD(std::min<std::size_t>(count - done, 1u << 20));
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as a failure, since the loop would
        // otherwise not end.
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes + done, piece, &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

bool native::SyncFile(std::intptr_t handle) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

void native::StartSync(std::intptr_t) {}

bool native::CloseFile(std::intptr_t handle) {
    return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool native::RenameOver(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another drive fails; a copy would not be one step.
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool native::MoveNew(const std::string& from, const std::string& to, bool& exists) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists. On success `from` is
    // gone, while on Linux it keeps its name.
    const bool moved = MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    const DWORD error = GetLastError();
    exists = !moved && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
    return moved;
}

// A write-through rename is on the disk when it returns.
bool native::SyncFolder(const std::string&) { return true; }

void native::SetFaultError() { SetLastError(ERROR_IO_DEVICE); }

long native::ProcessId() { return long(GetCurrentProcessId()); }

}  // namespace files
