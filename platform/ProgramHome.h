// The program's folder in the sense of relative paths: the folder that relative paths in the
// settings resolve against (the current folder is never changed for them). A program run from
// its build tree, and any program on Windows, uses the folder of its own file. An installed
// program on Linux cannot write beside itself, so it uses the user's own folder
// $XDG_DATA_HOME/veldrin (~/.local/share/veldrin) and fills it from its data folder; its
// releases go to a folder the user sees, ~/Documents/Veldrin.
#pragma once

#include <string>

namespace files {

// The program's folder for relative paths, with trailing separator. For an installed program on
// Linux every default file (templates, additional file, banner) that the user's folder lacks is
// copied there first; throws EInOutError / EFCreateError naming the file when that fails.
std::string ProgramHomeDir();

// The user's own folder for what the program keeps between runs beside its settings, with
// trailing separator; it may not exist yet. On Linux the settings file's folder
// ($VELDRIN_REGISTRY's, else $XDG_CONFIG_HOME/veldrin/), on Windows %APPDATA%\Veldrin\ (the
// program's folder when APPDATA is not set).
std::string UserStateDir();

// How every path of the settings and of the window's boxes is read: `path` as a full path, a
// relative one below the program's folder. Empty text stays empty. Throws as ProgramHomeDir.
std::string ProgramHomePath(const std::string& path);

#ifndef _WIN32
// The data folder of an installation (<prefix>/share/veldrin/), found at the same place relative
// to the program as at install time, or empty when the program does not run installed.
std::string InstalledDataDir();

// Copies every file below `from` that is missing below `to`, folders included. A name that
// exists already, as a file, a folder or a link, is left alone, even when another process makes
// it while the copy is written. A copy appears whole or not at all.
void CopyMissingFiles(const std::string& from, const std::string& to);

// Makes `home`/output, the default base folder, a link to the visible folder Veldrin in the
// user's documents folder, and that folder, when `home` has no name "output" yet; makes the
// folder again when that link is left dangling. An "output" of the user's (a folder, a file,
// another link, dangling or not) stays. Throws EInOutError naming the folder or the link when that
// fails.
void LinkVisibleBaseFolder(const std::string& home);
#endif

}  // namespace files
