// The folder menu entry on Linux: the three files the desktops read, their removal, a moved
// program and the writes the system refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "../platform/TempFolder.h"
#include "PosixTools.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "shell/FolderMenu.h"

namespace {

class FolderMenuPosix : public testing::Test {
protected:
    std::string DataHome() const { return folder / "data home"; }
    std::string Entry() const { return DataHome() + "/applications/veldrin-pack-folder.desktop"; }
    std::string ServiceMenu() const {
        return DataHome() + "/kio/servicemenus/veldrin-pack-folder.desktop";
    }
    std::string Script() const {
        return DataHome() + "/nautilus/scripts/Pack folder using Veldrin...";
    }
    std::vector<std::string> Files() const { return {Entry(), ServiceMenu(), Script()}; }

    static bool Executable(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR);
    }
    // Everything below the data folder, for "nothing else was touched".
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(DataHome()))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    EnvironmentValue dataHome{"XDG_DATA_HOME", DataHome()};
};

TEST_F(FolderMenuPosix, TheThreeFilesAsTheDesktopsExpectThem) {
    if (!ToolAvailable("desktop-file-validate", "--help"))
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    // The Exec line's program: quoted, with the escapes of the quoting and then of the string.
    struct {
        std::string program;
        std::string exec;
    } cases[] = {
        {"/opt/Veldrin Tools/veldrin", "\"/opt/Veldrin Tools/veldrin\""},
        {"/home/ann/\"best\" it's $HOME/100% `x`/a\\b/veldrin",
         "\"/home/ann/\\\\\"best\\\\\" it's \\\\$HOME/100%% \\\\`x\\\\`/a\\\\\\\\b/veldrin\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        shell::Register(c.program);

        std::string entry = files::ReadFileBytes(Entry());
        EXPECT_NE(entry.find("\nExec=" + c.exec + " %f\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nName=Pack folder using Veldrin...\n"), std::string::npos);
        EXPECT_NE(entry.find("\nMimeType=inode/directory;\n"), std::string::npos);
        std::string report;
        EXPECT_EQ(RunTool({"desktop-file-validate", Entry()}, &report), 0) << report;
        EXPECT_EQ(report, "");

        std::string menu = files::ReadFileBytes(ServiceMenu());
        for (const std::string& line : std::vector<std::string>{
                 "[Desktop Entry]\nType=Service\nMimeType=inode/directory;\nActions=pack;\n",
                 "\n[Desktop Action pack]\nName=Pack folder using Veldrin...\n",
                 "\nExec=" + c.exec + " %f\n"})
            EXPECT_NE(menu.find(line), std::string::npos) << line << "\nin\n" << menu;
        EXPECT_TRUE(Executable(ServiceMenu()));

        EXPECT_TRUE(Executable(Script()));
        EXPECT_EQ(RunTool({"sh", "-n", Script()}, &report), 0) << report;
    }
}

TEST_F(FolderMenuPosix, UnregisterRemovesExactlyThoseFilesAndIsSilentTwice) {
    EXPECT_NO_THROW(shell::Unregister());  // nothing registered, not even the folders exist
    for (const char* neighbour : {"/applications/other.desktop", "/kio/servicemenus/other.desktop",
                                  "/nautilus/scripts/Other script"}) {
        files::ForceDirectories(files::ExtractFileDir(DataHome() + neighbour));
        files::WriteFileAtomically(DataHome() + neighbour, "kept");
    }
    std::vector<std::string> before = Listing();
    shell::Register("/opt/veldrin/veldrin");
    for (const std::string& file : Files()) EXPECT_TRUE(files::FileExists(file)) << file;

    shell::Unregister();
    EXPECT_EQ(Listing(), before);
    EXPECT_NO_THROW(shell::Unregister());
    EXPECT_EQ(Listing(), before);
}

TEST_F(FolderMenuPosix, RegisteringAgainFollowsTheMovedProgram) {
    shell::Register("/old place/veldrin");
    shell::Register("/new place/veldrin");
    for (const std::string& file : Files()) {
        std::string text = files::ReadFileBytes(file);
        EXPECT_EQ(text.find("/old place/"), std::string::npos) << file;
        EXPECT_NE(text.find("/new place/veldrin"), std::string::npos) << file;
    }
    EXPECT_TRUE(Executable(Script()));
    EXPECT_TRUE(Executable(ServiceMenu()));
}

TEST_F(FolderMenuPosix, WithoutAFullDataPathTheFilesGoBelowHome) {
    for (std::optional<std::string> data : {std::optional<std::string>(), {"relative/data"}}) {
        TempFolder home;
        EnvironmentValue homeValue("HOME", home.Path());
        EnvironmentValue dataValue("XDG_DATA_HOME", data);
        shell::Register("/opt/veldrin/veldrin");
        EXPECT_TRUE(
            files::FileExists(home / ".local/share/applications/veldrin-pack-folder.desktop"));
        EXPECT_FALSE(files::DirectoryExists("relative"));
        shell::Unregister();
        EXPECT_FALSE(
            files::FileExists(home / ".local/share/nautilus/scripts/Pack folder using Veldrin..."));
    }
}

TEST_F(FolderMenuPosix, ARefusedWriteIsReportedAndLeavesTheEarlierFile) {
    // A file where the data folder would go: no folder can be made there, not even by root.
    files::WriteFileAtomically(folder / "blocked", "");
    {
        EnvironmentValue blocked("XDG_DATA_HOME", folder / "blocked/data");
        try {
            shell::Register("/opt/veldrin/veldrin");
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(folder / "blocked/data/applications"), std::string::npos)
                << e.Message();
        }
    }

    // A read-only folder refuses everyone but root.
    if (geteuid() == 0) return;
    shell::Register("/old place/veldrin");
    std::string applications = DataHome() + "/applications";
    chmod(applications.c_str(), 0555);
    EXPECT_THROW(shell::Register("/new place/veldrin"), Exception);
    chmod(applications.c_str(), 0755);
    EXPECT_NE(files::ReadFileBytes(Entry()).find("/old place/"), std::string::npos);
    EXPECT_EQ(files::ListDirectory(applications).size(), 1u);  // no temporary file left
}

}  // namespace
