// The zip code's files through the POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/Files.h"
#include "zip/FileHandle.h"

namespace filehandle {

std::intptr_t Open(const std::string& path, TFileOpenMode mode, bool& regular) {
    // A pipe would block the open itself; O_NONBLOCK does nothing to a regular file.
    // A new file is not truncated again: on ext4 a file truncated to nothing is written out as
    // it is closed, which would put the disk's work on the thread that writes the file.
    const bool writes = mode == fmCreate || mode == fmWriteNew;
    const int flags = mode == fmCreate     ? O_RDWR | O_CREAT | O_TRUNC
                      : mode == fmWriteNew ? O_RDWR
                                           : O_RDONLY | O_NONBLOCK;
    // A backslash separates folders here as in every other file call, so that the file
    // opened is the one looked up and deleted.
    const int fd = ::open(files::NormalizeSeparators(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    regular = writes || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode));
    if (!regular) ::close(fd);
    return regular ? fd : -1;
}

void Close(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

std::int64_t ReadAt(std::intptr_t handle, std::uint64_t offset, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n =
            ::pread(static_cast<int>(handle), buffer, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::int64_t WriteAt(std::intptr_t handle, std::uint64_t offset, const void* buffer,
                     std::size_t count) {
    for (;;) {
        const ssize_t n =
            ::pwrite(static_cast<int>(handle), buffer, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::uint64_t Size(std::intptr_t handle) {
    struct stat st;
    return ::fstat(static_cast<int>(handle), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::uint32_t LastWriteDosDateTime(std::intptr_t handle) {
    struct stat st;
    if (::fstat(static_cast<int>(handle), &st) != 0) return 0;
    std::tm local{};
    if (!localtime_r(&st.st_mtime, &local)) return 0;
    return files::DosDateTimeFromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                       local.tm_hour, local.tm_min, local.tm_sec);
}

std::uint32_t UnixMode(std::intptr_t handle) {
    struct stat st;
    return ::fstat(static_cast<int>(handle), &st) == 0 ? static_cast<std::uint32_t>(st.st_mode) : 0;
}

bool Stamp(std::intptr_t handle, TFileStamp& stamp) {
    struct stat st;
    if (::fstat(static_cast<int>(handle), &st) != 0) return false;
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.FileId = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::uint64_t>(st.st_size);
    stamp.LastWrite = nanoseconds(st.st_mtim);
    stamp.LastChange = nanoseconds(st.st_ctim);
    return true;
}

}  // namespace filehandle
