// The entry as the files the Linux desktops read from the user's data folder: a desktop entry
// that the user's mimeapps.list adds to the programs for folders (the "Open With" menu of most
// file managers), a Dolphin service menu and a Nautilus script. Each starts the program once for
// every chosen folder, with that folder's full path as its only parameter, and none of them
// offers anything once the program is gone.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/UserDirs.h"
#include "shell/FolderMenu.h"
#include "shell/MimeAppsList.h"

namespace shell {

const char* const FileManagerName = "the file manager";

namespace {

constexpr const char* DesktopId = "veldrin-pack-folder.desktop";
constexpr const char* FolderType = "inode/directory";

// A desktop entry's string value: backslashes doubled, control characters as escapes.
std::string StringValue(const std::string& text) {
    std::string value;
    for (char c : text) {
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

// The program path as the first word of a desktop entry's Exec line: always quoted, the four
// characters that stay special inside the quotes escaped, "%" doubled so that it is no field
// code. Exec is a string value too, whose own escapes are undone before the quoting.
std::string ExecProgram(const std::string& programPath) {
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return StringValue(quoted + '"');
}

// Text for a shell script: in single quotes, where only the quote itself needs care.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "%f" is one local file: given several folders, the desktop starts the program once for each.
// No MimeType: the desktop database would make a program it lists for folders their default
// program wherever the desktop names none, and a double-click on a folder would start Veldrin.
// The mimeapps.list line offers it instead. TryExec hides the entry once the program is gone.
std::string DesktopEntry(const std::string& programPath) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + std::string(MenuText) + "\n";
    text += "Icon=veldrin\n";
    text += "TryExec=" + StringValue(programPath) + "\n";
    text += "Exec=" + ExecProgram(programPath) + " %f\n";
    text += "NoDisplay=true\nTerminal=false\n";
    return text;
}

std::string ServiceMenu(const std::string& programPath) {
    std::string text = "[Desktop Entry]\nType=Service\nMimeType=inode/directory;\nActions=pack;\n";
    text += "TryExec=" + StringValue(programPath) + "\n";
    text += "\n[Desktop Action pack]\n";
    text += "Name=" + std::string(MenuText) + "\n";
    text += "Icon=veldrin\n";
    text += "Exec=" + ExecProgram(programPath) + " %f\n";
    return text;
}

// Nautilus runs a script in the folder it shows, with the selected items as arguments: names
// relative to that folder, or full paths (in search results, say).
std::string NautilusScript(const std::string& programPath) {
    std::string text = "#!/bin/sh\n";
    text += "# " + std::string(MenuText) + ": starts Veldrin with each selected folder.\n";
    text += "program=" + ShellQuoted(programPath) + "\n";
    text += R"(if [ ! -x "$program" ]; then
    message="Veldrin is no longer at $program. Register the folder menu entry again from the
installed program's preferences, or delete this script: $0"
    zenity --error --no-markup --text="$message" 2>/dev/null ||
        kdialog --error "$message" 2>/dev/null || echo "$message" >&2
    exit 1
fi
for item in "$@"; do
    case $item in
        /*) ;;
        *) item=$PWD/$item ;;
    esac
    if [ -d "$item" ]; then "$program" "$item" & fi
done
)";
    return text;
}

struct TEntryFile {
    const char* path;  // below the user's data folder
    std::string (*content)(const std::string& programPath);
    bool executable;  // Nautilus runs only executable scripts, Dolphin trusts only executable menus
};

const TEntryFile entryFiles[] = {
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

void MakeFolderOf(const std::string& path) {
    std::string folder = files::ExtractFileDir(path);
    if (!files::ForceDirectories(folder))
        throw EFCreateError("Cannot create the folder \"" + folder + "\". " +
                            files::LastErrorText());
}

// The user's mimeapps.list, through a link to it (a managed dotfile, say) to the file itself.
std::string MimeAppsList() {
    std::string config = files::XdgConfigHome();
    if (config.empty())
        throw EInOutError(
            "The folder menu entry has no place: neither XDG_CONFIG_HOME nor HOME is set.");
    std::string path = config + "/mimeapps.list";
    char target[PATH_MAX];
    if (realpath(path.c_str(), target)) return target;
    return path;
}

// Rewrites the user's mimeapps.list with `edit` applied, when that changes it; a file that held
// no more than the group made at registration goes.
void EditMimeAppsList(std::string (*edit)(const std::string&, const std::string&,
                                          const std::string&)) {
    std::string path = MimeAppsList();
    std::string text = files::FileExists(path) ? files::ReadFileBytes(path) : std::string();
    std::string edited = edit(text, FolderType, DesktopId);
    if (edited == text) return;
    if (edited.empty()) {
        if (!files::DeleteFile(path) && files::FileExists(path))
            throw EInOutError("Cannot delete \"" + path + "\". " + files::LastErrorText());
        return;
    }
    MakeFolderOf(path);
    files::WriteFileAtomically(path, edited);
}

// The parts of a list such as XDG_DATA_DIRS ("a:b"), or of `byDefault` when it is unset or empty.
std::vector<std::string> ListOf(const char* variable, const std::string& byDefault) {
    const char* value = std::getenv(variable);
    const std::string list = value && *value ? value : byDefault;
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Whether a mimeapps.list of those that GLib and the other desktops read names an installed
// program other than this one the default for folders. Where none does, GLib makes the first
// program offered for folders their default, which would be Veldrin as soon as it is offered.
bool FolderDefaultNamed() {
    std::vector<std::string> names;
    for (const std::string& desktop : ListOf("XDG_CURRENT_DESKTOP", ""))
        names.push_back(LowerAscii(desktop) + "-mimeapps.list");
    names.push_back("mimeapps.list");
    std::vector<std::string> applications = {files::XdgDataHome() + "/applications"};
    for (const std::string& dir : ListOf("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        if (dir[0] == '/') applications.push_back(dir + "/applications");
    std::vector<std::string> lists = {files::XdgConfigHome()};
    for (const std::string& dir : ListOf("XDG_CONFIG_DIRS", "/etc/xdg"))
        if (dir[0] == '/') lists.push_back(dir);
    lists.insert(lists.end(), applications.begin(), applications.end());
    auto installed = [&](const std::string& id) {
        return std::any_of(applications.begin(), applications.end(), [&](const std::string& dir) {
            return files::FileExists(dir + "/" + id);
        });
    };
    for (const std::string& dir : lists)
        for (const std::string& name : names) {
            const std::string path = dir + "/" + name;
            if (!files::FileExists(path)) continue;
            std::string text;
            try {
                text = files::ReadFileBytes(path);
            } catch (const Exception&) {
                continue;  // a list that cannot be read names nothing, for GLib too
            }
            for (const std::string& id : DefaultPrograms(text, FolderType))
                if (id != DesktopId && installed(id)) return true;
        }
    return false;
}

// Brings the desktop database of the user's applications folder up to date, so that it no longer
// lists the entry of an earlier registration for folders. Where there is no database, or no tool
// to make one, there is nothing to mend, and none is made.
void UpdateDesktopDatabase(const std::string& applications) {
    if (!files::FileExists(applications + "/mimeinfo.cache") ||
        !process::FindProgram("update-desktop-database"))
        return;
    process::RunAndWait({"update-desktop-database", "-q", applications}, applications, "");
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
    for (const TEntryFile& file : entryFiles) {
        std::string path = data + file.path;
        MakeFolderOf(path);
        files::WriteFileAtomically(path, file.content(programPath));
        if (file.executable) MakeExecutable(path);
    }
    // Offered for folders only where that cannot make it their default.
    EditMimeAppsList(FolderDefaultNamed() ? AddAssociation : RemoveAssociation);
    UpdateDesktopDatabase(data + "applications");
}

void Unregister() {
    std::string data = files::IncludeTrailingDelimiter(DataHome());
    for (const TEntryFile& file : entryFiles) {
        std::string path = data + file.path;
        if (files::DeleteFile(path)) continue;
        std::string reason = files::LastErrorText();
        if (files::FileExists(path))  // a file already gone is what was asked for
            throw EInOutError("Cannot delete \"" + path + "\". " + reason);
    }
    EditMimeAppsList(RemoveAssociation);
    UpdateDesktopDatabase(data + "applications");
}

}  // namespace shell
