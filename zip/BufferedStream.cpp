#include "zip/BufferedStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/Exception.h"
#include "platform/Files.h"

#ifdef _WIN32
#include "platform/WinApi.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TBufferStream::TBufferStream() : buffer_(BufferSize) {}

TBufferStream::~TBufferStream() = default;

bool TBufferStream::Flush() {
    if (!dirty_) return true;
    const std::size_t written = RawWrite(base_, buffer_.data(), len_);
    if (written != len_) return false;
    // The buffer keeps its bytes; they now mirror the file.
    dirty_ = false;
    return true;
}

std::size_t TBufferStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (pos_ < len_) {
            const std::size_t n = std::min(count - done, len_ - pos_);
            std::memcpy(out + done, buffer_.data() + pos_, n);
            pos_ += n;
            done += n;
            continue;
        }
        if (!Flush()) break;
        base_ += pos_;
        pos_ = len_ = 0;
        if (count - done >= BufferSize) {  // large reads bypass the buffer
            const std::size_t n = RawRead(base_, out + done, count - done);
            base_ += n;
            done += n;
            break;
        }
        len_ = RawRead(base_, buffer_.data(), BufferSize);
        if (len_ == 0) break;
    }
    return done;
}

std::size_t TBufferStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (!dirty_) {  // start collecting at the current position
        base_ += pos_;
        pos_ = len_ = 0;
    }
    std::size_t done = 0;
    while (done < count) {
        if (pos_ == BufferSize) {
            if (!Flush()) break;
            base_ += pos_;
            pos_ = len_ = 0;
        }
        const std::size_t n = std::min(count - done, BufferSize - pos_);
        std::memcpy(buffer_.data() + pos_, in + done, n);
        pos_ += n;
        len_ = std::max(len_, pos_);
        dirty_ = true;
        done += n;
    }
    return done;
}

std::uint64_t TBufferStream::Size() {
    const std::uint64_t raw = RawSize();
    return dirty_ ? std::max(raw, base_ + len_) : raw;
}

std::uint64_t TBufferStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::uint64_t current = base_ + pos_;
    std::int64_t target;
    switch (origin) {
        case soBeginning:
            target = offset;
            break;
        case soCurrent:
            target = static_cast<std::int64_t>(current) + offset;
            break;
        case soEnd:
            target = static_cast<std::int64_t>(Size()) + offset;
            break;
        default:
            throw EStreamError("Invalid seek origin (" + std::to_string(static_cast<int>(origin)) +
                               ")");
    }
    if (target < 0) throw EStreamError("Seek error");
    const auto to = static_cast<std::uint64_t>(target);
    if (to == current) return current;
    // Within bytes already read the buffer stays valid; moving there saves a re-read.
    if (!dirty_ && to >= base_ && to <= base_ + len_) {
        pos_ = static_cast<std::size_t>(to - base_);
        return to;
    }
    if (!Flush()) throw EStreamError("Seek error");
    base_ = to;
    pos_ = len_ = 0;
    return to;
}

#ifdef _WIN32
namespace {

// Positioned reads and writes on Windows: the file offset travels in an OVERLAPPED record, and
// one call moves at most 1 GiB so the count fits a DWORD.
OVERLAPPED OverlappedAt(std::uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

DWORD PieceOf(std::size_t remaining) {
    return static_cast<DWORD>(std::min<std::size_t>(remaining, 1u << 30));
}

}  // namespace
#endif

TBufferedFileStream::TBufferedFileStream(const std::string& path, TFileOpenMode mode)
    : path_(path) {
#ifdef _WIN32
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (mode == fmOpenReadDenyWrite) share = FILE_SHARE_READ;
    if (mode == fmCreate) {
        access |= GENERIC_WRITE;
        share = 0;
        disposition = CREATE_ALWAYS;
    }
    handle_ = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    const bool failed = handle_ == INVALID_HANDLE_VALUE;
    const bool regular = failed || mode == fmCreate || GetFileType(handle_) == FILE_TYPE_DISK;
    if (!regular) CloseHandle(handle_);
#else
    // A pipe would block the open itself; O_NONBLOCK does nothing to a regular file.
    const int flags = mode == fmCreate ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY | O_NONBLOCK;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    const bool failed = fd_ < 0;
    struct stat st;
    const bool regular =
        failed || mode == fmCreate || (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode));
    if (!regular) ::close(fd_);
#endif
    if (!regular) throw EFOpenError("Cannot open file \"" + path + "\". It is not a regular file");
    if (failed) {
        if (mode == fmCreate)
            throw EFCreateError("Cannot create file \"" + path + "\". " + files::LastErrorText());
        throw EFOpenError("Cannot open file \"" + path + "\". " + files::LastErrorText());
    }
}

TBufferedFileStream::~TBufferedFileStream() {
    Flush();  // a destructor cannot report; callers that care call Flush themselves
#ifdef _WIN32
    CloseHandle(handle_);
#else
    ::close(fd_);
#endif
}

std::size_t TBufferedFileStream::RawRead(std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
#ifdef _WIN32
        OVERLAPPED at = OverlappedAt(offset + done);
        DWORD n = 0;
        const DWORD ask = PieceOf(count - done);
        if (!ReadFile(handle_, out + done, ask, &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            throw EInOutError("Cannot read file \"" + path_ + "\". " + files::LastErrorText());
        }
        if (n == 0) break;
#else
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A failing read is an error, not the end of the file, so no entry is cut short by it.
        if (n < 0)
            throw EInOutError("Cannot read file \"" + path_ + "\". " + files::LastErrorText());
        if (n == 0) break;
#endif
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TBufferedFileStream::RawWrite(std::uint64_t offset, const void* buffer,
                                          std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
#ifdef _WIN32
        OVERLAPPED at = OverlappedAt(offset + done);
        DWORD n = 0;
        const DWORD ask = PieceOf(count - done);
        if (!WriteFile(handle_, in + done, ask, &n, &at) || n == 0) {
            SetWriteError(files::LastErrorText());
            break;
        }
#else
        const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetWriteError(n < 0 ? files::LastErrorText() : "the file took no more bytes");
            break;
        }
#endif
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t TBufferedFileStream::RawSize() {
#ifdef _WIN32
    LARGE_INTEGER size;
    return GetFileSizeEx(handle_, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
#else
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
#endif
}

std::uint32_t TBufferedFileStream::LastWriteDosDateTime() const {
#ifdef _WIN32
    FILETIME written, local;
    WORD date = 0, time = 0;
    if (GetFileTime(handle_, nullptr, nullptr, &written) &&
        FileTimeToLocalFileTime(&written, &local))
        FileTimeToDosDateTime(&local, &date, &time);
    return (static_cast<std::uint32_t>(date) << 16) | time;
#else
    struct stat st;
    if (::fstat(fd_, &st) != 0) return 0;
    std::tm local{};
    if (!localtime_r(&st.st_mtime, &local)) return 0;
    return files::DosDateTimeFromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                       local.tm_hour, local.tm_min, local.tm_sec);
#endif
}

std::uint32_t TBufferedFileStream::UnixMode() const {
#ifdef _WIN32
    return 0;
#else
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint32_t>(st.st_mode) : 0;
#endif
}

TFileStamp TBufferedFileStream::Stamp() const {
    TFileStamp stamp;
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info))
        throw EInOutError("Cannot read the attributes of file \"" + path_ + "\". " +
                          files::LastErrorText());
    stamp.Device = info.dwVolumeSerialNumber;
    stamp.FileId = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const FILETIME& written = info.ftLastWriteTime;
    stamp.LastWrite = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
#else
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw EInOutError("Cannot read the attributes of file \"" + path_ + "\". " +
                          files::LastErrorText());
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.FileId = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::uint64_t>(st.st_size);
    stamp.LastWrite = nanoseconds(st.st_mtim);
    stamp.LastChange = nanoseconds(st.st_ctim);
#endif
    return stamp;
}
