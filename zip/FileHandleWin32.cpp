// The zip code's files through the Windows API. Positioned reads and writes carry the file
// offset in an OVERLAPPED record, and one call moves at most 1 GiB so the count fits a DWORD.
#include <algorithm>

#include "platform/Files.h"
#include "platform/WinApi.h"
#include "zip/FileHandle.h"

namespace filehandle {
namespace {

HANDLE Of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Splits the offset into two 32-bit halves: 5 GiB gives Offset 0x40000000 and OffsetHigh 1. The
// other members stay zero, so no event is attached.
OVERLAPPED OverlappedAt(std::uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// A larger count is cut, not refused: a request for 3 GiB moves at most 1 GiB, and the caller has
// to ask again for the rest.
DWORD PieceOf(std::size_t remaining) {
    return static_cast<DWORD>(std::min<std::size_t>(remaining, 1u << 30));
}

}  // namespace

std::intptr_t Open(const std::string& path, TFileOpenMode mode, bool& regular) {
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD disposition = OPEN_EXISTING;
    // Without write sharing the open fails while another handle has the file open for writing, and
    // no new writer gets in until this one is closed.
    if (mode == fmOpenReadDenyWrite) share = FILE_SHARE_READ;
    const bool writes = mode == fmCreate || mode == fmWriteNew;
    if (writes) {
        access |= GENERIC_WRITE;
        // No sharing at all: the open fails if the file is already open elsewhere, and others are
        // kept out until Close. fmWriteNew keeps OPEN_EXISTING, so its file must exist already and
        // is not emptied.
        share = 0;
        if (mode == fmCreate) disposition = CREATE_ALWAYS;
    }
    HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // `regular` keeps the caller's value here, since nothing was opened to judge.
    if (file == INVALID_HANDLE_VALUE) return -1;
    // Pipes and consoles are turned away when reading; the write modes skip the test.
    regular = writes || GetFileType(file) == FILE_TYPE_DISK;
    if (!regular) CloseHandle(file);
    return regular ? reinterpret_cast<std::intptr_t>(file) : -1;
}

void Close(std::intptr_t handle) { CloseHandle(Of(handle)); }

std::int64_t ReadAt(std::intptr_t handle, std::uint64_t offset, void* buffer, std::size_t count) {
    OVERLAPPED at = OverlappedAt(offset);
    DWORD n = 0;
    if (ReadFile(Of(handle), buffer, PieceOf(count), &n, &at)) return n;
    // With an OVERLAPPED offset, a read starting at or past the end of the file fails with this
    // error instead of succeeding with 0 bytes, so it is turned into the 0 that means the end.
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

std::int64_t WriteAt(std::intptr_t handle, std::uint64_t offset, const void* buffer,
                     std::size_t count) {
    OVERLAPPED at = OverlappedAt(offset);
    DWORD n = 0;
    if (!WriteFile(Of(handle), buffer, PieceOf(count), &n, &at)) return -1;
    return n;
}

std::uint64_t Size(std::intptr_t handle) {
    LARGE_INTEGER size;
    return GetFileSizeEx(Of(handle), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

std::uint32_t LastWriteDosDateTime(std::intptr_t handle) {
    // Through the calendar fields, so that a time before 1980 or after 2107 is clamped to the
    // range as on Linux; FileTimeToDosDateTime would fail and leave the date 0.
    FILETIME written, local;
    SYSTEMTIME t;
    if (!GetFileTime(Of(handle), nullptr, nullptr, &written) ||
        !FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &t))
        return 0;
    return files::DosDateTimeFromLocal(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::uint32_t UnixMode(std::intptr_t) { return 0; }

// LastChange is not set here and keeps what the caller had in it. LastWrite counts 100-nanosecond
// units, not the nanoseconds of the Linux half, so stamps compare only with others taken on
// Windows.
bool Stamp(std::intptr_t handle, TFileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Of(handle), &info)) return false;
    stamp.Device = info.dwVolumeSerialNumber;
    // The file index tells files apart only within one volume, so it needs Device beside it.
    stamp.FileId = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const FILETIME& written = info.ftLastWriteTime;
    stamp.LastWrite = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    return true;
}

}  // namespace filehandle
