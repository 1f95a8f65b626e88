// The per-user folder of an installed program on Linux: how it is found and how the default
// files reach it without ever replacing one of the user's.
#include "platform/ProgramHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "TempFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/UserDirs.h"

using namespace files;

namespace {

// Makes the parent folders first, so a test can name a path in a tree that does not exist yet.
void Write(const std::string& path, const std::string& bytes) {
    ForceDirectories(ExtractFileDir(path));
    WriteFileAtomically(path, bytes);
}

// Sorted, because a directory listing has no order to rely on. Comparing the whole list also shows
// entries that should not be there.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const TDirEntry& entry : ListDirectory(folder)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// A data folder as an installation has it.
struct Installed {
    // Has to stay the first member: data and home are built from it, and members are initialised
    // in the order of their declaration. Both paths end in a slash because names are appended to
    // them directly. The constructor fills data and leaves home unmade, as before a first start.
    TempFolder temp;
    const std::string data = temp / "share/veldrin/";
    const std::string home = temp / "home/veldrin/";
    Installed() {
        Write(data + "clean/corvath98.nfo", "NFO template\r\n");
        Write(data + "clean/file_id.diz", "DIZ template\r\n");
        Write(data + "otherfiles/tolva98.nfo", "the group's NFO\r\n");
        // The length is given because the bytes include a zero, where a plain C string would end:
        // one byte, "PNG", the zero and one more make 6.
        Write(data + "banner.png", std::string("\x89PNG\0\x01", 6));
    }
};

}  // namespace

TEST(ProgramHome, FirstStartCopiesEveryDefaultFile) {
    Installed at;
    CopyMissingFiles(at.data, at.home);
    for (const char* name :
         {"clean/corvath98.nfo", "clean/file_id.diz", "otherfiles/tolva98.nfo", "banner.png"})
        EXPECT_EQ(ReadFileBytes(at.home + name), ReadFileBytes(at.data + name)) << name;
    // The exact list shows that no temporary file stays beside the copies.
    EXPECT_EQ(Names(at.home + "clean"), (std::vector<std::string>{"corvath98.nfo", "file_id.diz"}));
}

// Each default meets something of the user's under its name: a changed file, a dead link, a file
// in place of a folder and a folder in place of a file. None of them may be replaced, and none may
// make the copying fail.
TEST(ProgramHome, WhatTheUserHasStays) {
    Installed at;
    Write(at.home + "clean/corvath98.nfo", "my own template");                  // changed
    // A check that follows links would take this name for free, although the link is the user's.
    ASSERT_EQ(symlink("nowhere", (at.home + "clean/file_id.diz").c_str()), 0);  // dangling link
    Write(at.home + "otherfiles", "a file where the defaults have a folder");
    ForceDirectories(at.home + "banner.png");  // a folder where they have a file
    CopyMissingFiles(at.data, at.home);
    EXPECT_EQ(ReadFileBytes(at.home + "clean/corvath98.nfo"), "my own template");
    struct stat st;
    // lstat looks at the link itself; stat would follow it to a target that does not exist.
    ASSERT_EQ(lstat((at.home + "clean/file_id.diz").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(at.home + "otherfiles"), "a file where the defaults have a folder");
    EXPECT_TRUE(DirectoryExists(at.home + "banner.png"));
    EXPECT_EQ(Names(at.home), (std::vector<std::string>{"banner.png", "clean", "otherfiles"}));

    // A default the user deleted comes back; the changed one is still theirs.
    DeleteFile(at.home + "clean/file_id.diz");
    // The deleted name is free now, so this second pass fills it and passes over the rest.
    CopyMissingFiles(at.data, at.home);
    EXPECT_EQ(ReadFileBytes(at.home + "clean/file_id.diz"), "DIZ template\r\n");
    EXPECT_EQ(ReadFileBytes(at.home + "clean/corvath98.nfo"), "my own template");
}

TEST(ProgramHome, FailedCopiesLeaveNothingHalfWritten) {
    Installed at;
    // Returning true makes the step fail. At the rename the new contents are already written under
    // a temporary name, so this is where a leftover would show.
    SetAtomicFaultHook(
        [](TAtomicStep step, const std::string&) { return step == TAtomicStep::Rename; });
    EXPECT_THROW(CopyMissingFiles(at.data, at.home), EInOutError);
    // The hook applies to all atomic writes, so it has to go before Write is used again below.
    SetAtomicFaultHook(nullptr);
    // Folders made before the failure may stay; files may not.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(at.home))
        EXPECT_TRUE(entry.is_directory()) << entry.path() << ": partial or temporary file left";

    // A user's folder that cannot be made is named in the error.
    Write(at.temp / "taken", "a file");
    // "taken" is a file, so no folder can be made below it. FAIL is reached if no exception comes.
    try {
        CopyMissingFiles(at.data, at.temp / "taken/veldrin/");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find(at.temp / "taken/veldrin/"), std::string::npos) << e.Message();
    }
}

TEST(ProgramHome, BuildTreeKeepsTheProgramsFolder) {
    // This test runs from the build tree, which has no data folder beside its programs.
    EXPECT_EQ(InstalledDataDir(), "");
    // Without an installed data folder the program's own folder serves as its home.
    EXPECT_EQ(ProgramHomeDir(), ProgramDir());
}

TEST(ProgramHome, UserFoldersFollowTheEnvironment) {
    TempFolder temp;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The pointer is kept to tell whether the variable was set, the copy to hold its text, which
    // setenv may overwrite.
    const std::string savedData = saved ? saved : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", (temp / "home").c_str(), 1);
    struct Case {
        const char* xdg;  // nullptr: unset
        std::string expected;
    };
    // Unset, empty and relative values all lead to .local/share below HOME; an absolute path is
    // used as it stands.
    const Case cases[] = {
        {nullptr, temp / "home/.local/share"},
        {"", temp / "home/.local/share"},
        {"relative/data", temp / "home/.local/share"},  // relative: ignored
        {"/srv/data", "/srv/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(XdgDataHome(), c.expected);
    }
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(XdgDataHome(), "") << "no home at all";
    // An empty HOME and an unset one are treated alike here. XDG_DATA_HOME goes by the pointer, so
    // an empty value is put back as empty.
    savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
    saved ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST(ProgramHome, TheDocumentsFolderAsUserDirsNamesIt) {
    TempFolder temp;
    const std::string home = temp / "home";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string config = savedConfig ? savedConfig : "";
    setenv("HOME", home.c_str(), 1);
    // Keeps the real user's user-dirs.dirs out of the test.
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    struct Case {
        const char* what;
        const char* dirs;  // nullptr: no user-dirs.dirs
        std::string expected;
    };
    // $HOME is replaced by the home folder and a closing slash is dropped, so "/srv/docs/" gives
    // /srv/docs. An entry that names just "$HOME/" gives the home itself, the same as having no
    // entry.
    const Case cases[] = {
        {"no file: the home itself", nullptr, home},
        {"below the home",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home + "/Dokumente"},
        {"a full path, last one counts, no final line break",
         "XDG_DOCUMENTS_DIR=\"$HOME/old\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"", "/srv/docs"},
        {"turned off", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home},
        {"not set there, or only in a comment", "#XDG_DOCUMENTS_DIR=\"$HOME/x\"\n", home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the previous row's file, so that a row without one really has none.
        DeleteFile(temp / "config/user-dirs.dirs");
        if (c.dirs) Write(temp / "config/user-dirs.dirs", c.dirs);
        EXPECT_EQ(XdgDocumentsDir(), c.expected);
    }
    setenv("HOME", savedHome.c_str(), 1);
    savedConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

TEST(ProgramHome, TheDefaultBaseFolderIsOneTheUserSees) {
    TempFolder temp;
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", (temp / "home").c_str(), 1);
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string config = savedConfig ? savedConfig : "";
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    Write(temp / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    const std::string user = temp / "home/.local/share/veldrin/";
    // The folder that will hold the "output" link has to be there first.
    ForceDirectories(user);

    LinkVisibleBaseFolder(user);
    EXPECT_EQ(FullPath(user + "output/"), user + "output/");  // the settings' path as it was
    // The link leads to a Veldrin folder in the documents folder that user-dirs.dirs names.
    EXPECT_EQ(std::filesystem::read_symlink(user + "output"), temp / "home/Documents/Veldrin");
    EXPECT_TRUE(DirectoryExists(temp / "home/Documents/Veldrin"));

    // The user deleted the visible folder: it is made again where the link points.
    std::filesystem::remove(temp / "home/Documents/Veldrin");
    LinkVisibleBaseFolder(user);
    EXPECT_TRUE(DirectoryExists(temp / "home/Documents/Veldrin"));

    // An "output" of the user's own stays as it is: an existing user keeps the releases there,
    // and a link of theirs to a drive not mounted now makes no folder where the drive would be.
    for (const char* kind : {"folder", "file", "link"}) {
        SCOPED_TRACE(kind);
        // Clears what the round before left: first the program's link, then the empty folder, then
        // the file. For a link, remove takes the link and not its target.
        std::filesystem::remove(user + "output");
        if (std::string(kind) == "folder") ForceDirectories(user + "output");
        if (std::string(kind) == "file") Write(user + "output", "mine");
        if (std::string(kind) == "link")
            std::filesystem::create_symlink(temp / "drive/releases", user + "output");
        LinkVisibleBaseFolder(user);
        // In the folder and file rounds a link here would mean that the user's entry had been
        // replaced.
        EXPECT_EQ(std::filesystem::is_symlink(user + "output"), std::string(kind) == "link");
        // A dead link of the user's is left dead, unlike the program's own above, whose target is
        // made again.
        EXPECT_FALSE(std::filesystem::exists(temp / "drive"));
    }
    setenv("HOME", savedHome.c_str(), 1);
    savedConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}
