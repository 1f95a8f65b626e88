// Files and folders: the small set of file-system operations the program needs, with the
// same meaning on Windows (the "A" functions, ANSI paths) and Linux (UTF-8 paths).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace files {

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// Attribute bits as the MS-DOS/Windows attribute word has them.
enum : std::uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
};

struct TDirEntry {
    std::string name;          // file name only
    std::uint32_t attributes;  // attribute word; on Linux derived from mode and name (dot = hidden)
    std::uint64_t size;        // bytes
    std::uint32_t dosDateTime;  // last write, local time, MS-DOS form (date high, time low)
};

// A backslash and "/" both separate, on both platforms, so paths stored on Windows still work on
// Linux: every function here reads them so. NormalizeSeparators turns either into the platform's
// own.
std::string NormalizeSeparators(const std::string& path);
// Appends the platform separator unless the path already ends in one (or is empty).
std::string IncludeTrailingDelimiter(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);   // without trailing separator
std::string ExtractFilePath(const std::string& path);  // with trailing separator
std::string ExtractFileExt(const std::string& path);   // ".txt", or empty

// The operating system's expansion of a path against the current folder (GetFullPathNameA).
// On Linux the same lexical expansion: "." and ".." resolved by name, nothing needs to exist,
// a trailing separator is kept. Empty text stays empty.
std::string FullPath(const std::string& path);
// The same expansion against `folder` in place of the current folder: a relative path is taken
// below it (on Windows a path from the root, "\\x", on its drive). Empty text stays empty.
std::string FullPathFrom(const std::string& folder, const std::string& path);
bool FileExists(const std::string& path);  // an existing non-directory
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);  // creates the folder and its missing parents
// Creates one folder whose parent must exist; false when it exists already or cannot be made.
bool CreateDir(const std::string& path);
// Creates a new folder in the existing folder `parent`, named `prefix` and characters no other
// entry there has (mkdtemp on Linux, readable by the user alone; on Windows names tried until
// one is new); its path with a trailing separator. EFCreateError, naming `parent` and the
// reason, when none can be made.
std::string CreatePrivateDir(const std::string& parent, const std::string& prefix);
// Removes a folder only when it is empty; false when it is not, or cannot be removed.
bool RemoveEmptyDir(const std::string& path);
// The short (8.3) form of an existing path (GetShortPathNameA, at most 1000 characters). Linux
// has no short names: nothing there, as on Windows when the system cannot give one.
std::optional<std::string> ShortPathName(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);  // replaces `to` atomically

// The program never changes its current folder: relative paths of the settings are read
// against the program's folder (ProgramHome.h), the archiver's working folder is given to the
// process start.
std::string CurrentDir();
std::string ProgramPath();  // full path of the running program
std::string ProgramDir();   // its folder, with trailing separator
std::string TempDir();      // with trailing separator

// A file name as the system compares names, so that two names are those of one entry of a folder
// exactly when their keys are equal: the name as it is on Linux, its ASCII letters in lower case
// on Windows.
std::string FileNameKey(const std::string& name);
// The keys of the names of the files (not folders) in `folder`; none when it cannot be read.
std::set<std::string> FileNameKeys(const std::string& folder);

// Entries of a folder in the order the system lists them, without "." and "..".
// Throws EInOutError when the folder cannot be read. On Linux a symbolic link to a file is
// listed as that file; links to folders, devices, pipes and sockets are left out.
std::vector<TDirEntry> ListDirectory(const std::string& folder);
// Attribute word, size and last-write time of one path; false when it does not exist.
bool GetEntryInfo(const std::string& path, TDirEntry& info);
// The bytes the user may still write on the file system that holds `folder`; none when the
// system cannot tell.
std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder);

// MS-DOS date/time (date in the high 16 bits) from a local broken-down time; years before 1980
// give 1980-01-01 00:00:00 and years after 2107 give 2107-12-31 23:59:58.
std::uint32_t DosDateTimeFromLocal(int year, int month, int day, int hour, int minute, int second);

// The local calendar time of `moment` (localtime_r, localtime_s); false when the system
// cannot tell it.
bool LocalTime(std::time_t moment, std::tm& local);

// From here on a write past the system's limit on file sizes (ulimit -f) fails with its error,
// which the program reports naming the file, where Linux would end the program without a word
// (SIGXFSZ). Nothing on Windows.
void FailWritesPastSizeLimit();

// The system's text for the last failed call (errno on Linux, GetLastError on Windows), for
// error messages that name the file and the reason.
std::string LastErrorText();

// Whole-file helpers; throw EFOpenError / EInOutError / EFCreateError with the path in the message.
std::string ReadFileBytes(const std::string& path);
// The whole of a file the program takes as a text (a template, notes), which must be a regular
// file of at most `limit` bytes: EFOpenError naming it when it is something else (a pipe would
// block the read, a device may never end) or cannot be opened, EInOutError when it is larger
// or cannot be read.
std::string ReadTextFile(const std::string& path, std::uint64_t limit);
// Replaces `path` as a whole with `bytes` through a TAtomicFile (AtomicFile.h): the old file
// or the complete new one, never a part.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace files
