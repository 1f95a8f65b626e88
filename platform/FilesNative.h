// What the shared file code (Files.cpp) takes from each operating system's half (FilesPosix.cpp,
// FilesWin32.cpp), and what those halves take from it. Private to the platform library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace files::native {

// Whether `c` ends a folder part of a path: either slash on both systems, and on Windows the
// drive colon as well.
bool IsDelimiter(char c);
// The path in the form the system's own calls take it.
std::string Path(const std::string& path);
// Whether `path` is a regular file, or a link to one (not a folder, a pipe or a device).
bool IsRegularFile(const std::string& path);
// Creates one folder whose parent exists; true when the folder exists afterwards.
bool MakeDirectory(const std::string& path);

// The steps of an atomic replacement (AtomicFile.cpp) on each system. A handle is a file
// descriptor on Linux and a HANDLE on Windows, -1 when none is open; a call that fails leaves
// its reason for LastErrorText.
// Creates `path`, empty and closed, only if nothing of that name exists (`exists` tells when
// something does), with the permissions of `permissionsOf` when that file exists and the
// system has them.
bool CreateNew(const std::string& path, const std::string& permissionsOf, bool& exists);
std::intptr_t OpenForAppend(const std::string& path);
bool WriteAll(std::intptr_t handle, const void* data, std::size_t count);
bool SyncFile(std::intptr_t handle);  // flushes the file's data to the disk
// Starts writing the file's data to the disk without waiting for it (Linux; nothing on Windows).
void StartSync(std::intptr_t handle);
bool CloseFile(std::intptr_t handle);
// Renames `from` over `to` in one step that is on the disk when it returns (Windows), or once
// SyncFolder has run (Linux).
bool RenameOver(const std::string& from, const std::string& to);
// Gives `from`'s file the name `to` only if nothing of that name exists (`exists` tells when
// something does); `from` may keep its name as well.
bool MoveNew(const std::string& from, const std::string& to, bool& exists);
// False when the system cannot make the folder's renames durable; a file system that has no
// such flush for folders counts as done.
bool SyncFolder(const std::string& folder);
// Makes LastErrorText report an input/output error, as an injected fault.
void SetFaultError();
long ProcessId();

}  // namespace files::native
