// The folder menu entry on Linux: the three files the desktops read, their removal, a moved
// program and the writes the system refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "../platform/TempFolder.h"
#include "PosixTools.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "shell/FolderMenu.h"

namespace {

// Registers and unregisters the folder entry inside a throwaway data and config folder, then
// judges the result by file contents, permission bits and what the desktops' own tools report.
// FolderMenuPosix points the XDG variables at that folder for the length of one test and names the
// three files. FolderMenuInCleanHome builds on it: it also replaces the system folders and the
// desktop's name, so that `gio mime` sees just the programs a test installs. Registration, removal
// and the tools find their files through these variables, so each call has to run while they are
// set. Tests that need a missing tool skip themselves.
class FolderMenuPosix : public testing::Test {
protected:
    // The blank in the name is part of the test: a path passed on unquoted would fall apart at it.
    std::string DataHome() const { return folder / "data home"; }
    std::string Entry() const { return DataHome() + "/applications/veldrin-pack-folder.desktop"; }
    std::string ServiceMenu() const {
        return DataHome() + "/kio/servicemenus/veldrin-pack-folder.desktop";
    }
    std::string Script() const {
        return DataHome() + "/nautilus/scripts/Pack folder using Veldrin...";
    }
    // These are the files that carry the program's path. The change to mimeapps.list is not among
    // them and is checked on its own.
    std::vector<std::string> Files() const { return {Entry(), ServiceMenu(), Script()}; }

    // Looks at the owner's execute bit only. A missing file counts as not executable, so one check
    // covers both.
    static bool Executable(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR);
    }
    // Everything below the data folder, for "nothing else was touched".
    std::vector<std::string> Listing() const {
        // The iterator throws when the data folder does not exist, so call this only after
        // something has been written there. Folders are listed as well as files, but contents are
        // not compared.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(DataHome()))
            names.push_back(entry.path().string());
        // Directory order is unspecified; sorted, two listings can be compared with ==.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Has to stay the first member: the initialisers below read it through DataHome(). Being
    // destroyed last, it also outlives the variables that point into it.
    TempFolder folder;
    EnvironmentValue dataHome{"XDG_DATA_HOME", DataHome()};
    // Registration may add to mimeapps.list in the config folder; without this value a test would
    // edit the list of the user running it.
    EnvironmentValue configHome{"XDG_CONFIG_HOME", folder / "config home"};
};

TEST_F(FolderMenuPosix, TheThreeFilesAsTheDesktopsExpectThem) {
    if (!ToolAvailable("desktop-file-validate", "--help"))
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    // The Exec line's program: quoted, with the escapes of the quoting and then of the string.
    struct {
        std::string program;
        std::string exec;
        std::string tryExec;  // a plain string value
    } cases[] = {
        {"/opt/Veldrin Tools/veldrin", "\"/opt/Veldrin Tools/veldrin\"",
         "/opt/Veldrin Tools/veldrin"},
        {"/home/ann/\"best\" it's $HOME/100% `x`/a\\b/veldrin",
         "\"/home/ann/\\\\\"best\\\\\" it's \\\\$HOME/100%% \\\\`x\\\\`/a\\\\\\\\b/veldrin\"",
         "/home/ann/\"best\" it's $HOME/100% `x`/a\\\\b/veldrin"},
    };
    // The second round registers over the files of the first, so it also shows that nothing of the
    // earlier path gets in the way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        shell::Register(c.program);

        std::string entry = files::ReadFileBytes(Entry());
        // The Exec value is unescaped twice, first as a string and then as a quoted argument. A
        // quote in the path stands in the file as \\" , which the first pass turns into \" and the
        // second into a bare quote; one backslash therefore takes four. A percent sign is doubled
        // because % starts a field code, and %f stays outside the quotes to be one.
        EXPECT_NE(entry.find("\nExec=" + c.exec + " %f\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nName=Pack folder using Veldrin...\n"), std::string::npos);
        // TryExec is unescaped once and has no quoting or field codes: the backslash is doubled,
        // while the quotes, $ and % stand as they are.
        EXPECT_NE(entry.find("\nTryExec=" + c.tryExec + "\n"), std::string::npos) << entry;
        // With a MimeType line the desktop database would list the entry for folders, and GLib
        // could then take it for their default program.
        EXPECT_EQ(entry.find("MimeType"), std::string::npos) << entry;
        std::string report;
        EXPECT_EQ(RunTool({"desktop-file-validate", Entry()}, &report), 0) << report;
        // The validator can print warnings and still exit with 0, so the report has to be empty
        // too.
        EXPECT_EQ(report, "");

        std::string menu = files::ReadFileBytes(ServiceMenu());
        // Each piece spans whole lines, which also pins down the order of the keys and the group
        // they stand in.
        for (const std::string& line : std::vector<std::string>{
                 "[Desktop Entry]\nType=Service\nMimeType=inode/directory;\nActions=pack;\n",
                 "\n[Desktop Action pack]\nName=Pack folder using Veldrin...\n",
                 "\nTryExec=" + c.tryExec + "\n", "\nIcon=veldrin\nExec=" + c.exec + " %f\n"})
            EXPECT_NE(menu.find(line), std::string::npos) << line << "\nin\n" << menu;
        EXPECT_TRUE(Executable(ServiceMenu()));

        // Nautilus offers only executable files as scripts.
        EXPECT_TRUE(Executable(Script()));
        // With -n the shell parses the script without running it. The second path holds both kinds
        // of quotes, so a badly quoted path would show up as a syntax error.
        EXPECT_EQ(RunTool({"sh", "-n", Script()}, &report), 0) << report;
    }
}

TEST_F(FolderMenuPosix, UnregisterRemovesExactlyThoseFilesAndIsSilentTwice) {
    EXPECT_NO_THROW(shell::Unregister());  // nothing registered, not even the folders exist
    for (const char* neighbour : {"/applications/other.desktop", "/kio/servicemenus/other.desktop",
                                  "/nautilus/scripts/Other script"}) {
        // One neighbour in each of the three folders: a removal that cleared a whole folder, or
        // matched names too loosely, would change the listing.
        files::ForceDirectories(files::ExtractFileDir(DataHome() + neighbour));
        files::WriteFileAtomically(DataHome() + neighbour, "kept");
    }
    std::vector<std::string> before = Listing();
    shell::Register("/opt/veldrin/veldrin");
    for (const std::string& file : Files()) EXPECT_TRUE(files::FileExists(file)) << file;

    shell::Unregister();
    // Equal listings also rule out extra files or folders that registration made and removal
    // forgot.
    EXPECT_EQ(Listing(), before);
    EXPECT_NO_THROW(shell::Unregister());
    EXPECT_EQ(Listing(), before);
}

TEST_F(FolderMenuPosix, RegisteringAgainFollowsTheMovedProgram) {
    shell::Register("/old place/veldrin");
    shell::Register("/new place/veldrin");
    for (const std::string& file : Files()) {
        std::string text = files::ReadFileBytes(file);
        // The old path must be gone altogether; a file that was added to instead of replaced would
        // still hold it.
        EXPECT_EQ(text.find("/old place/"), std::string::npos) << file;
        EXPECT_NE(text.find("/new place/veldrin"), std::string::npos) << file;
    }
    // Rewriting a file can lose its mode, so the execute bits are checked again after the second
    // registration.
    EXPECT_TRUE(Executable(Script()));
    EXPECT_TRUE(Executable(ServiceMenu()));
}

TEST_F(FolderMenuPosix, WithoutAFullDataPathTheFilesGoBelowHome) {
    // First the variable is unset, then it holds a relative path, which the XDG base directory
    // rules tell programs to ignore.
    for (std::optional<std::string> data : {std::optional<std::string>(), {"relative/data"}}) {
        TempFolder home;
        EnvironmentValue homeValue("HOME", home.Path());
        // Hides the fixture's value for one round; the destructors put the earlier values back
        // before the next round starts.
        EnvironmentValue dataValue("XDG_DATA_HOME", data);
        shell::Register("/opt/veldrin/veldrin");
        EXPECT_TRUE(
            files::FileExists(home / ".local/share/applications/veldrin-pack-folder.desktop"));
        // A relative path taken at its word would have made this folder in the current directory.
        EXPECT_FALSE(files::DirectoryExists("relative"));
        // Has to run before the round ends, while HOME still leads to the files just written.
        shell::Unregister();
        EXPECT_FALSE(
            files::FileExists(home / ".local/share/nautilus/scripts/Pack folder using Veldrin..."));
    }
}

TEST_F(FolderMenuPosix, ARefusedWriteIsReportedAndLeavesTheEarlierFile) {
    // A file where the data folder would go: no folder can be made there, not even by root.
    files::WriteFileAtomically(folder / "blocked", "");
    {
        // The inner block limits this value, so the registrations further down use the fixture's
        // data folder again.
        EnvironmentValue blocked("XDG_DATA_HOME", folder / "blocked/data");
        try {
            shell::Register("/opt/veldrin/veldrin");
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The message has to name the folder that could not be made, not just say that
            // something failed.
            EXPECT_NE(e.Message().find(folder / "blocked/data/applications"), std::string::npos)
                << e.Message();
        }
    }

    // A read-only folder refuses everyone but root.
    if (geteuid() == 0) return;
    shell::Register("/old place/veldrin");
    std::string applications = DataHome() + "/applications";
    // Without write permission on the folder no name can be added or replaced in it, though the
    // existing file itself could still be written. The exception below therefore shows that the
    // entry is not overwritten in place.
    chmod(applications.c_str(), 0555);
    EXPECT_THROW(shell::Register("/new place/veldrin"), Exception);
    // Restored before the remaining checks, since the temporary folder cannot be emptied without
    // it.
    chmod(applications.c_str(), 0755);
    EXPECT_NE(files::ReadFileBytes(Entry()).find("/old place/"), std::string::npos);
    EXPECT_EQ(files::ListDirectory(applications).size(), 1u);  // no temporary file left
}

// A home of its own for GLib: no system folders but the test's, a desktop of its own.
class FolderMenuInCleanHome : public FolderMenuPosix {
protected:
    // The base class and the members below are ready before this body runs, so the folders are
    // made where the variables already point.
    FolderMenuInCleanHome() {
        files::ForceDirectories(System() + "/applications");
        files::ForceDirectories(folder / "bin");
        // GLib drops an entry whose TryExec program cannot be found, so a real executable has to
        // stand at the registered path. What it does is of no account.
        std::filesystem::copy_file("/bin/true", Program());
    }
    std::string System() const { return folder / "system data"; }
    std::string Config() const { return folder / "config home"; }
    std::string Program() const { return folder / "bin/veldrin"; }

    // What `gio mime` says of folders: the default program's line and the programs offered.
    std::string FolderHandlers() const {
        std::string output;
        EXPECT_EQ(RunTool({"gio", "mime", "inode/directory"}, &output), 0) << output;
        return output;
    }
    // The tab and the line break match a whole line of the program lists. The line naming the
    // default has a blank before the id and does not count.
    static bool Offered(const std::string& handlers) {
        return handlers.find("\tveldrin-pack-folder.desktop\n") != std::string::npos;
    }
    // The line break after the id keeps a longer id from matching, and the output for a type
    // without a default starts differently.
    static bool DefaultIs(const std::string& handlers, const std::string& id) {
        return handlers.starts_with("Default application for \u201cinode/directory\u201d: " + id +
                                    "\n");
    }
    // A file manager for folders among the system's programs, in the desktop database when
    // `indexed`; named their default in the desktop's own list when `named`, as GNOME's and
    // KDE's lists do.
    void InstallFileManager(bool named, bool indexed = true) {
        files::WriteFileAtomically(System() + "/applications/files.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Files\n"
                                   "Exec=/bin/true %U\nMimeType=inode/directory;\n");
        // A failed assertion leaves only this helper, not the test that called it. With `indexed`
        // false no tool is run, so a test that reads files alone works where the tools are
        // missing.
        if (indexed) ASSERT_EQ(RunTool({"update-desktop-database", System() + "/applications"}), 0);
        // GLib puts the lower-case desktop name before the file name, so X-Test from
        // XDG_CURRENT_DESKTOP leads to x-test-mimeapps.list.
        if (named)
            files::WriteFileAtomically(System() + "/applications/x-test-mimeapps.list",
                                       "[Default Applications]\ninode/directory=files.desktop;\n");
    }
    bool GioTools() {
        return ToolAvailable("gio", "version") &&
               ToolAvailable("update-desktop-database", "--help");
    }

    // Replaces the machine's own program folders; otherwise the programs installed there would
    // decide what is offered and what is the default.
    EnvironmentValue dataDirs{"XDG_DATA_DIRS", System()};
    EnvironmentValue configDirs{"XDG_CONFIG_DIRS", folder / "system config"};
    EnvironmentValue desktop{"XDG_CURRENT_DESKTOP", "X-Test"};
    EnvironmentValue display{"DISPLAY", std::nullopt};
    EnvironmentValue wayland{"WAYLAND_DISPLAY", std::nullopt};
};

// GLib makes the first program offered for folders their default where no list names one: the
// entry is offered only where a list does.
TEST_F(FolderMenuInCleanHome, OfferedForFoldersWithoutTakingTheDefault) {
    if (!GioTools()) GTEST_SKIP() << "gio (libglib2.0-bin) or desktop-file-utils is missing";
    struct {
        const char* what;
        std::function<void()> setUp;
        bool offered;
    } cases[] = {
        {"nothing else for folders", [] {}, false},
        {"a file manager that no list names the default", [&] { InstallFileManager(false); },
         false},
        {"a file manager the desktop names the default", [&] { InstallFileManager(true); }, true},
    };
    // The cases build on one another in the same home: the third finds the second's file manager
    // installed and adds the list. Their order matters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        const std::string before = FolderHandlers();
        EXPECT_FALSE(Offered(before)) << before;

        shell::Register(Program());
        const std::string registered = FolderHandlers();
        EXPECT_EQ(Offered(registered), c.offered) << registered;
        EXPECT_FALSE(DefaultIs(registered, "veldrin-pack-folder.desktop")) << registered;
        // The first line names the default or says there is none. It must be the same before and
        // after, whichever of the two it was.
        EXPECT_EQ(registered.substr(0, registered.find('\n')), before.substr(0, before.find('\n')));
        // The user's list is made only when the entry is offered through it; in the other cases it
        // must not even appear.
        EXPECT_EQ(files::FileExists(Config() + "/mimeapps.list"), c.offered);
        if (c.offered)
            EXPECT_EQ(files::ReadFileBytes(Config() + "/mimeapps.list"),
                      "[Added Associations]\ninode/directory=veldrin-pack-folder.desktop;\n");

        shell::Unregister();
        EXPECT_EQ(FolderHandlers(), before);
        EXPECT_FALSE(files::FileExists(Config() + "/mimeapps.list"));  // it held only that line
        // This is the index update-desktop-database writes; none may stay behind in the user's
        // folder.
        EXPECT_FALSE(files::FileExists(DataHome() + "/applications/mimeinfo.cache"));
    }
}

TEST_F(FolderMenuInCleanHome, NothingIsOfferedOnceTheProgramIsGone) {
    if (!GioTools()) GTEST_SKIP() << "gio (libglib2.0-bin) or desktop-file-utils is missing";
    InstallFileManager(true);
    shell::Register(Program());
    // Without this the later check that nothing is offered would pass even if registration had
    // done nothing.
    ASSERT_TRUE(Offered(FolderHandlers()));
    // Only the program goes; all files of the registration stay in place.
    std::filesystem::rename(Program(), folder / "veldrin moved away");

    std::string handlers = FolderHandlers();
    EXPECT_FALSE(Offered(handlers)) << handlers;
    EXPECT_TRUE(DefaultIs(handlers, "files.desktop")) << handlers;
    std::string output;
    std::string releases = folder / "Releases";
    files::ForceDirectories(releases);
    // Runs the script as Nautilus does, with the chosen folder as its argument. RunTool collects
    // both output streams, so the message may come from either.
    EXPECT_EQ(RunTool({Script(), releases}, &output), 1);
    EXPECT_NE(output.find("Veldrin is no longer at " + Program()), std::string::npos) << output;
    // KDE's menu is not run here, so the test settles for the line that lets it hide the action.
    EXPECT_NE(files::ReadFileBytes(ServiceMenu()).find("\nTryExec=" + Program() + "\n"),
              std::string::npos);
}

TEST_F(FolderMenuInCleanHome, TheUsersOtherAssociationsStayByteForByte) {
    // The user's own list, reached through a link, which names the default for folders and adds
    // a program of its own to them, with a comment, blanks and no final line break.
    InstallFileManager(false, false);
    const std::string mine =
        "# my associations\n[Default Applications]\ninode/directory=files.desktop;\n\n"
        "[Added Associations]\ninode/directory=files.desktop;\n  image/png = gimp.desktop";
    files::ForceDirectories(Config());
    files::ForceDirectories(folder / "dotfiles");
    files::WriteFileAtomically(folder / "dotfiles/mimeapps.list", mine);
    std::filesystem::create_symlink(folder / "dotfiles/mimeapps.list", Config() + "/mimeapps.list");

    shell::Register(Program());
    // One id is added at the end of the folders' line under Added Associations. The comment, the
    // blanks and the missing final line break stay.
    EXPECT_EQ(files::ReadFileBytes(folder / "dotfiles/mimeapps.list"),
              "# my associations\n[Default Applications]\ninode/directory=files.desktop;\n\n"
              "[Added Associations]\ninode/directory=files.desktop;veldrin-pack-folder.desktop;\n"
              "  image/png = gimp.desktop");
    shell::Register(Program());  // listed once
    // One removal has to undo both registrations.
    shell::Unregister();
    // Replacing the list by renaming a new file over its path would turn the link into a plain
    // file and leave the one in dotfiles out of date.
    EXPECT_TRUE(std::filesystem::is_symlink(Config() + "/mimeapps.list"));
    EXPECT_EQ(files::ReadFileBytes(folder / "dotfiles/mimeapps.list"), mine);

    // A default that names this program itself, or a program not installed, names none.
    for (const char* named : {"veldrin-pack-folder.desktop", "gone.desktop"}) {
        SCOPED_TRACE(named);
        files::WriteFileAtomically(
            folder / "dotfiles/mimeapps.list",
            "[Default Applications]\ninode/directory=" + std::string(named) + ";\n");
        shell::Register(Program());
        // No group was added, so the entry is not offered and cannot become the default through
        // this list.
        EXPECT_EQ(files::ReadFileBytes(folder / "dotfiles/mimeapps.list").find("[Added"),
                  std::string::npos);
    }
}

TEST_F(FolderMenuInCleanHome, AnEarlierRegistrationLeavesNoDefaultBehind) {
    // An earlier version named folders in its desktop entry, and the desktop database listed
    // it: GLib took it for the folders' default program over a file manager no list names.
    if (!GioTools()) GTEST_SKIP() << "gio (libglib2.0-bin) or desktop-file-utils is missing";
    InstallFileManager(false);
    files::ForceDirectories(DataHome() + "/applications");
    files::WriteFileAtomically(Entry(), "[Desktop Entry]\nType=Application\nName=Pack\nExec=" +
                                            Program() + " %f\nMimeType=inode/directory;\n");
    ASSERT_EQ(RunTool({"update-desktop-database", DataHome() + "/applications"}), 0);
    // Makes sure GLib really falls for the old entry here; otherwise the checks after registering
    // would prove nothing.
    ASSERT_TRUE(DefaultIs(FolderHandlers(), "veldrin-pack-folder.desktop"));

    // Rewriting the entry without its MimeType line is not enough, because the index would still
    // list it for folders; that has to be brought up to date too.
    shell::Register(Program());  // registering again mends it
    std::string handlers = FolderHandlers();
    EXPECT_TRUE(DefaultIs(handlers, "files.desktop")) << handlers;
    EXPECT_FALSE(Offered(handlers)) << handlers;
    shell::Unregister();
    EXPECT_EQ(FolderHandlers(), handlers);
}

}  // namespace
