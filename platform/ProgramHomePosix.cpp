// Linux: an installed program is told from one in its build tree by its data folder, which an
// installation puts at a fixed place relative to the programs (../share/veldrin from bin/) and a
// build tree does not have. The place is taken from the install directories at configure time,
// so a relocated installation (a DESTDIR tree, another prefix) is recognised just as well.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "platform/UserDirs.h"

#ifndef VELDRIN_DATA_FROM_PROGRAM
#error "VELDRIN_DATA_FROM_PROGRAM: the data folder relative to the programs' folder"
#endif

namespace files {
namespace {

bool NameExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;  // a dangling link is the user's too
}

// A failed copy leaves no partial file, and a file that appeared meanwhile is kept.
void CopyNew(const std::string& from, const std::string& to) {
    TAtomicFile copy(to);
    copy.Write(ReadFileBytes(from));
    copy.CommitIfAbsent();
}

}  // namespace

void CopyMissingFiles(const std::string& from, const std::string& to) {
    if (!ForceDirectories(to))
        throw EInOutError("Cannot create folder \"" + to + "\". " + LastErrorText());
    for (const TDirEntry& entry : ListDirectory(from)) {
        const std::string source = IncludeTrailingDelimiter(from) + entry.name;
        const std::string target = IncludeTrailingDelimiter(to) + entry.name;
        if (!(entry.attributes & faDirectory)) {
            if (!NameExists(target)) CopyNew(source, target);
        } else if (!NameExists(target) || DirectoryExists(target)) {
            CopyMissingFiles(source, target);  // a file of the user's by that name stays
        }
    }
}

void LinkVisibleBaseFolder(const std::string& home) {
    const std::string link = IncludeTrailingDelimiter(home) + "output";  // the settings' default
    const std::string documents = XdgDocumentsDir();
    if (documents.empty()) throw EInOutError("The release folder has no place: HOME is not set.");
    const std::string visible = IncludeTrailingDelimiter(documents) + "Veldrin";
    char target[4096];
    if (ssize_t size = readlink(link.c_str(), target, sizeof target - 1); size >= 0) {
        // Only the folder this link was made for comes back; a link of the user's is theirs.
        if (std::string(target, std::size_t(size)) != visible || DirectoryExists(link)) return;
    } else if (NameExists(link)) {
        return;
    }
    if (!ForceDirectories(visible))
        throw EInOutError("Cannot create folder \"" + visible + "\". " + LastErrorText());
    if (!NameExists(link) && symlink(visible.c_str(), link.c_str()) != 0 && !NameExists(link))
        throw EInOutError("Cannot make the link \"" + link + "\". " + LastErrorText());
}

std::string InstalledDataDir() {
    const std::string program = ProgramDir();
    if (program.empty()) return program;
    const std::string data = FullPath(program + VELDRIN_DATA_FROM_PROGRAM "/");
    return DirectoryExists(data) ? data : std::string();
}

std::string UserStateDir() { return ExtractFilePath(SettingsHivePath()); }

std::string ProgramHomeDir() {
    const std::string data = InstalledDataDir();
    if (data.empty()) return ProgramDir();
    const std::string dataHome = XdgDataHome();
    if (dataHome.empty())
        throw EInOutError(
            "The program's folder has no place: neither XDG_DATA_HOME nor HOME is set.");
    const std::string home = dataHome + "/veldrin/";
    if (!ForceDirectories(home))
        throw EInOutError("Cannot create folder \"" + home + "\". " + LastErrorText());
    LinkVisibleBaseFolder(home);
    CopyMissingFiles(data, home);
    return home;
}

}  // namespace files
