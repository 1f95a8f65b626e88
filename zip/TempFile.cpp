/*
 * Creates a uniquely named file next to a target and later renames it over the target. The
 * constructor tries names until an exclusive creation succeeds, Commit renames, and the destructor
 * deletes the file if no commit succeeded. The handle used for creation is closed at once, so the
 * content is written by opening Path() again.
 */
#include "zip/TempFile.h"

#include <cerrno>

#include "platform/Exception.h"
#include "platform/Files.h"

#ifdef _WIN32
#include <process.h>
#include "platform/WinApi.h"  // <windows.h> without the macro that renames files::DeleteFile
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Creates `path` only if nothing of that name exists; false with `exists` when something does.
bool CreateExclusive(const std::string& path, const std::string& permissionsOf, bool& exists) {
#ifdef _WIN32
    (void)permissionsOf;  // a new file in the folder gets the folder's inherited security
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    exists = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
#else
    // O_EXCL makes the check and the creation one step, so two processes cannot both take the same
    // name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0) return false;
    struct stat old;
    // The mode given to open is cut by the umask (0666 under 022 becomes 0644), so the target's
    // own bits are set afterwards.
    if (::stat(permissionsOf.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    ::close(fd);
#endif
    return true;
}

long ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return ::getpid();
#endif
}

}  // namespace

TTempFile::TTempFile(const std::string& target) : target_(target) {
    static unsigned counter = 0;
    bool exists = true;
    // Only a name already taken leads to another try, with the next counter value; any other
    // failure clears exists and ends the loop.
    for (int attempt = 0; attempt < 100 && exists; ++attempt) {
        path_ = target + ".tmp" + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
        if (CreateExclusive(path_, target, exists)) return;
    }
    const std::string reason = files::LastErrorText();
    const std::string folder = files::ExtractFileDir(target);
    throw EFCreateError("Cannot write \"" + target +
                        "\": no new file can be created in its folder \"" +
                        (folder.empty() ? files::CurrentDir() : folder) + "\" (" + reason +
                        "), and the file is replaced through a new one; it was left as it was");
}

TTempFile::~TTempFile() {
    if (!committed_) files::DeleteFile(path_);
}

void TTempFile::Commit() {
    if (!files::RenameFile(path_, target_))
        throw EInOutError("Cannot replace file \"" + target_ + "\". " + files::LastErrorText());
    // Reached only after a successful rename; a throw above leaves the flag false, so the
    // destructor still deletes the file.
    committed_ = true;
}
