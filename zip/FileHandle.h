// What TBufferedFileStream (BufferedStream.cpp) takes from each operating system's half
// (FileHandlePosix.cpp, FileHandleWin32.cpp): positioned reads and writes on an open file and
// what the system tells about it. A handle is a file descriptor on Linux and a HANDLE on
// Windows; a call that fails leaves its reason for files::LastErrorText. Private to the zip
// library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zip/BufferedStream.h"

namespace filehandle {

// -1 when the file cannot be opened; `regular` false (and nothing left open) when an open
// mode met something other than a regular file.
std::intptr_t Open(const std::string& path, TFileOpenMode mode, bool& regular);
void Close(std::intptr_t handle);
// Bytes moved at `offset`, at most `count` and perhaps fewer; 0 at the end of the file (read)
// or when the file took nothing (write); -1 on an error.
std::int64_t ReadAt(std::intptr_t handle, std::uint64_t offset, void* buffer, std::size_t count);
std::int64_t WriteAt(std::intptr_t handle, std::uint64_t offset, const void* buffer,
                     std::size_t count);
std::uint64_t Size(std::intptr_t handle);                  // 0 when unknown
std::uint32_t LastWriteDosDateTime(std::intptr_t handle);  // local time; 0 when unknown
std::uint32_t UnixMode(std::intptr_t handle);              // 0 on Windows and when unknown
bool Stamp(std::intptr_t handle, TFileStamp& stamp);

}  // namespace filehandle
