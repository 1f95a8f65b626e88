// Files and folders through the POSIX calls. Paths are UTF-8, and a backslash separates as it
// does on Windows.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FilesNative.h"

namespace files {
namespace {

// The attribute word Windows would report, derived from the mode and the name.
std::uint32_t AttributesOf(const std::string& name, const struct stat& st) {
    std::uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attributes |= faArchive;
    else
        attributes |= faSysFile;  // a device, pipe or socket: nothing a plain file reader can use
    // Only the owner's write bit is looked at, not whether this process may write. The bits add
    // up: a folder named ".cache" with mode 0555 gets faDirectory, faReadOnly and faHidden
    // together.
    if (!(st.st_mode & S_IWUSR)) attributes |= faReadOnly;
    if (!name.empty() && name[0] == '.') attributes |= faHidden;
    return attributes;
}

// `tm` counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and goes on as
// 2024 and 3. A time that cannot be converted becomes the first moment of 1980, where DOS dates
// begin.
std::uint32_t DosDateTimeOf(std::time_t mtime) {
    std::tm local{};
    if (!localtime_r(&mtime, &local)) return DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0);
    return DosDateTimeFromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec);
}

TDirEntry EntryOf(const std::string& name, const struct stat& st) {
    return TDirEntry{name, AttributesOf(name, st), static_cast<std::uint64_t>(st.st_size),
                     DosDateTimeOf(st.st_mtime)};
}

}  // namespace

// A colon is an ordinary character in a Linux file name, so it ends no folder part here.
bool native::IsDelimiter(char c) { return c == '\\' || c == '/'; }

// The path as Linux reads it: a backslash separates, as it does on Windows.
std::string native::Path(const std::string& path) { return NormalizeSeparators(path); }

// EEXIST also comes when a plain file holds the name, so DirectoryExists decides. A folder made by
// another process in the meantime still counts as success.
bool native::MakeDirectory(const std::string& path) {
    return mkdir(Path(path).c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(path));
}

// errno holds the reason only until another call changes it, so this has to come straight after
// the call that failed.
std::string LastErrorText() { return std::strerror(errno); }

bool LocalTime(std::time_t moment, std::tm& local) {
    return localtime_r(&moment, &local) != nullptr;
}

// A path that starts with a backslash is rooted too: CurrentDir is asked for needlessly then, and
// FullPathFrom ignores it.
std::string FullPath(const std::string& path) {
    return FullPathFrom(path.starts_with('/') ? std::string() : CurrentDir(), path);
}

// The folder "/home/a" with the path "..\b//c/" is joined to "/home/a/../b//c/", which leaves the
// parts home, b and c without a, so the result is "/home/b/c/".
std::string FullPathFrom(const std::string& folder, const std::string& path) {
    if (path.empty()) return path;
    std::string text = NormalizeSeparators(path);
    if (text[0] != '/') text = NormalizeSeparators(folder) + '/' + text;
    // Lexical expansion, as on Windows: "." and ".." are resolved by name, and nothing needs to
    // exist.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `<=` lets a path that ends in a slash give one last empty part, which is dropped like the
    // one between two slashes.
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            // ".." at the root stays at the root: "/../x" gives "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += '/' + part;
    // When the parts cancel out, as in "/a/..", the root remains. One test covers both cases, so
    // "/a/../" does not end in two slashes.
    if (result.empty() || text.back() == '/') result += '/';
    return result;
}

// Anything but a folder counts, a device or pipe as well; native::IsRegularFile is the stricter
// test. `stat` follows links, so a link whose target is gone does not exist here.
bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(native::Path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(native::Path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The default action of SIGXFSZ ends the process. With the signal ignored, a write past the limit
// fails with EFBIG and WriteAll returns false. This holds for the whole process.
void FailWritesPastSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

// The path goes to the system as given, here and in the file steps from CreateNew to SyncFolder,
// so a backslash would be part of a name. Convert it with native::Path first.
bool native::IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Unlike native::MakeDirectory, this is false when the folder already exists.
bool CreateDir(const std::string& path) {
    return !path.empty() && mkdir(native::Path(path).c_str(), 0777) == 0;
}

std::string CreatePrivateDir(const std::string& parent, const std::string& prefix) {
    // mkdtemp needs the six X as the last characters and overwrites them in this string with the
    // name it found. The folder gets mode 0700, so other users cannot enter it.
    std::string path = native::Path(IncludeTrailingDelimiter(parent) + prefix + "XXXXXX");
    if (!mkdtemp(path.data()))
        throw EFCreateError("Cannot create a folder in \"" + parent + "\": " + LastErrorText());
    return IncludeTrailingDelimiter(path);
}

bool RemoveEmptyDir(const std::string& path) { return rmdir(native::Path(path).c_str()) == 0; }

// Linux has no short names.
std::optional<std::string> ShortPathName(const std::string&) { return std::nullopt; }

std::string FileNameKey(const std::string& name) { return name; }

// A symbolic link is removed itself, not the file it leads to.
bool DeleteFile(const std::string& path) { return unlink(native::Path(path).c_str()) == 0; }

// An existing file `to` is replaced. A move to another file system fails, as `rename` does not
// copy.
bool RenameFile(const std::string& from, const std::string& to) {
    return rename(native::Path(from).c_str(), native::Path(to).c_str()) == 0;
}

std::string CurrentDir() {
    std::string result(256, '\0');
    while (!getcwd(result.data(), result.size())) {
        // ERANGE means that the buffer is too small, so it doubles from 256 to 512 and so on. Any
        // other error, such as a current folder that was deleted, gives an empty string.
        if (errno != ERANGE) return std::string();
        result.resize(result.size() * 2);
    }
    result.resize(std::strlen(result.c_str()));
    return result;
}

std::string ProgramPath() {
    std::string result(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", result.data(), result.size());
        if (length < 0) return std::string();
        // readlink cuts a long path without an error and adds no zero, so a result that fills the
        // buffer may be incomplete. A path of exactly 256 bytes is read again with 512.
        if (std::size_t(length) < result.size()) {
            result.resize(length);
            return result;
        }
        result.resize(result.size() * 2);
    }
}

std::string TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as not set.
    return IncludeTrailingDelimiter(tmp && *tmp ? tmp : "/tmp");
}

std::vector<TDirEntry> ListDirectory(const std::string& folder) {
    std::string prefix = IncludeTrailingDelimiter(native::Path(folder));
    DIR* dir = opendir(prefix.c_str());
    if (!dir) throw EInOutError("Cannot list folder \"" + folder + "\". " + LastErrorText());
    std::vector<TDirEntry> entries;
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
        // For a link to a file, the `stat` above has replaced what `lstat` found, so the entry has
        // the link's name with the size and time of its target.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        entries.push_back(EntryOf(name, st));
    }
    // Zero at the end of the folder, else the error of readdir. It is kept here because closedir
    // may change errno.
    int error = errno;
    closedir(dir);
    if (error != 0)
        throw EInOutError("Cannot list folder \"" + folder + "\". " + std::strerror(error));
    return entries;
}

std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) {
    struct statvfs fs;
    if (::statvfs(native::Path(folder).c_str(), &fs) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, without those reserved for root. It is
    // widened before the multiplication: 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes,
    // too many for 32 bits.
    return std::uint64_t{fs.f_bavail} * fs.f_frsize;
}

// `info` stays as it was on failure. Devices and pipes are accepted here, with faSysFile, though
// ListDirectory leaves them out.
bool GetEntryInfo(const std::string& path, TDirEntry& info) {
    struct stat st;
    std::string systemPath = native::Path(path);
    if (systemPath.empty() || stat(systemPath.c_str(), &st) != 0) return false;
    info = EntryOf(ExtractFileName(systemPath), st);
    return true;
}

bool native::CreateNew(const std::string& path, const std::string& permissionsOf, bool& exists) {
    // O_EXCL makes the check and the creation one step, so two processes cannot both succeed with
    // the same name.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0) return false;
    // A replaced file keeps its permissions.
    struct stat old;
    // The mask drops the file type: mode 0100640 becomes 0640. fchmod is needed because the umask
    // restricts the mode given to `open`. Without an old file the new one keeps 0666 less the
    // umask.
    if (stat(permissionsOf.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    close(fd);
    return true;
}

std::intptr_t native::OpenForAppend(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

bool native::WriteAll(std::intptr_t handle, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    // `write` may take less than it is given. If it takes 4096 of 10000 bytes, the next round
    // offers the other 5904. A count of zero succeeds without a call.
    for (std::size_t done = 0; done < count;) {
        const ssize_t written = write(int(handle), bytes + done, count - done);
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes written counts as a failure, since the loop would otherwise not advance.
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    return true;
}

bool native::SyncFile(std::intptr_t handle) { return fsync(int(handle)) == 0; }

// A failure here only means that the later fsync does all the work.
void native::StartSync(std::intptr_t handle) {
    // Offset and length zero mean the whole file. Size and other metadata are not flushed by this,
    // so SyncFile is still needed.
    sync_file_range(int(handle), 0, 0, SYNC_FILE_RANGE_WRITE);
}

// A delayed write error may show only at `close`, so its result matters to the caller.
bool native::CloseFile(std::intptr_t handle) { return close(int(handle)) == 0; }

bool native::RenameOver(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool native::MoveNew(const std::string& from, const std::string& to, bool& exists) {
    // `link` refuses a name that is taken, where `rename` would replace the file. Afterwards the
    // file has both names until the caller deletes `from`.
    const bool linked = link(from.c_str(), to.c_str()) == 0;
    exists = !linked && errno == EEXIST;
    return linked;
}

// Makes a rename in the folder durable.
bool native::SyncFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    // `close` may change errno, and LastErrorText should report why fsync failed.
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

void native::SetFaultError() { errno = EIO; }

long native::ProcessId() { return getpid(); }

}  // namespace files
