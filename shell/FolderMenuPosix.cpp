// The entry as the files the Linux desktops read from the user's data folder: a desktop entry for
// folders (the "Open With" menu of most file managers), a Dolphin service menu and a Nautilus
// script. Each starts the program once for every chosen folder, with that folder's full path as
// its only parameter.
#include <sys/stat.h>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/UserDirs.h"
#include "shell/FolderMenu.h"

namespace shell {

namespace {

// The program path as the first word of a desktop entry's Exec line: always quoted, the four
// characters that stay special inside the quotes escaped, "%" doubled so that it is no field
// code. Exec is a string value too, whose own escapes are undone before the quoting, so every
// backslash is then doubled again and control characters are written as escapes.
std::string ExecProgram(const std::string& programPath) {
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

// Text for a shell script: in single quotes, where only the quote itself needs care.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "%f" is one local file: given several folders, the desktop starts the program once for each.
std::string DesktopEntry(const std::string& programPath) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + std::string(MenuText) + "\n";
    text += "Exec=" + ExecProgram(programPath) + " %f\n";
    text += "MimeType=inode/directory;\nNoDisplay=true\nTerminal=false\n";
    return text;
}

std::string ServiceMenu(const std::string& programPath) {
    std::string text = "[Desktop Entry]\nType=Service\nMimeType=inode/directory;\nActions=pack;\n";
    text += "\n[Desktop Action pack]\n";
    text += "Name=" + std::string(MenuText) + "\n";
    text += "Exec=" + ExecProgram(programPath) + " %f\n";
    return text;
}

// Nautilus runs a script in the folder it shows, with the selected items as arguments: names
// relative to that folder, or full paths (in search results, say).
std::string NautilusScript(const std::string& programPath) {
    std::string text = "#!/bin/sh\n";
    text += "# " + std::string(MenuText) + ": starts Veldrin with each selected folder.\n";
    text += "program=" + ShellQuoted(programPath) + "\n";
    text += R"(for item in "$@"; do
    case $item in
        /*) ;;
        *) item=$PWD/$item ;;
    esac
    if [ -d "$item" ]; then "$program" "$item" & fi
done
)";
    return text;
}

struct EntryFile {
    const char* path;  // below the user's data folder
    std::string (*content)(const std::string& programPath);
    bool executable;  // Nautilus runs only executable scripts, Dolphin trusts only executable menus
};

const EntryFile entryFiles[] = {
    {"applications/veldrin-pack-folder.desktop", DesktopEntry, false},
    {"kio/servicemenus/veldrin-pack-folder.desktop", ServiceMenu, true},
    {"nautilus/scripts/Pack folder using Veldrin...", NautilusScript, true},
};

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not a full path.
std::string DataHome() {
    std::string data = files::XdgDataHome();
    if (data.empty())
        throw EInOutError(
            "The folder menu entry has no place: neither XDG_DATA_HOME nor HOME is set.");
    return data;
}

// Gives execute permission to whoever may read the file.
void MakeExecutable(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 ||
        chmod(path.c_str(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2)) != 0)
        throw EInOutError("Cannot make \"" + path + "\" executable. " + files::LastErrorText());
}

}  // namespace

void Register(const std::string& programPath) {
    std::string data = files::IncludeTrailingDelimiter(DataHome());
    for (const EntryFile& file : entryFiles) {
        std::string path = data + file.path;
        std::string folder = files::ExtractFileDir(path);
        if (!files::ForceDirectories(folder))
            throw EFCreateError("Cannot create the folder \"" + folder + "\". " +
                                files::LastErrorText());
        files::WriteFileAtomically(path, file.content(programPath));
        if (file.executable) MakeExecutable(path);
    }
}

void Unregister() {
    std::string data = files::IncludeTrailingDelimiter(DataHome());
    for (const EntryFile& file : entryFiles) {
        std::string path = data + file.path;
        if (files::DeleteFile(path)) continue;
        std::string reason = files::LastErrorText();
        if (files::FileExists(path))  // a file already gone is what was asked for
            throw EInOutError("Cannot delete \"" + path + "\". " + reason);
    }
}

}  // namespace shell
