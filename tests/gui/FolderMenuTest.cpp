// The folder menu entry seen from the desktop: the preferences dialog's two buttons, and the
// program started the way each entry starts it, with the folder named in its status bar.
#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "../unit/shell/ArgumentProbe.h"
#include "../unit/shell/PosixTools.h"
#include "GuiHarness.h"
#include "app/MainForm.h"
#include "dialogs/OptionForm.h"
#include "platform/Files.h"
#include "shell/FolderMenu.h"

namespace {

class FolderMenuTest : public GuiTest {
protected:
    std::string DataHome() const { return folder / "data home"; }
    std::string Entry() const { return DataHome() + "/applications/veldrin-pack-folder.desktop"; }
    std::string ServiceMenu() const {
        return DataHome() + "/kio/servicemenus/veldrin-pack-folder.desktop";
    }
    std::string Script() const {
        return DataHome() + "/nautilus/scripts/Pack folder using Veldrin...";
    }

    // Shows the preferences dialog, clicks `button` and cancels.
    void ClickAndCancel(QPushButton* TOptionForm::*button) {
        runner.script = {[&](QDialog& d) {
            (static_cast<TOptionForm&>(d).*button)->click();
            return PressCancel(d);
        }};
        RunModal(options);
    }

    TOptionForm options;
    EnvironmentValue dataHome{"XDG_DATA_HOME", DataHome()};
    EnvironmentValue configHome{"XDG_CONFIG_HOME", folder / "config home"};
};

TEST_F(FolderMenuTest, TheButtonsActAtOnceWhateverTheDialogsOutcome) {
    ClickAndCancel(&TOptionForm::registerButton);
    for (const std::string& file : {Entry(), ServiceMenu(), Script()})
        EXPECT_NE(files::ReadFileBytes(file).find(files::ProgramPath()), std::string::npos) << file;

    ClickAndCancel(&TOptionForm::unregisterButton);
    ClickAndCancel(&TOptionForm::unregisterButton);
    for (const std::string& file : {Entry(), ServiceMenu(), Script()})
        EXPECT_FALSE(files::FileExists(file)) << file;
    EXPECT_TRUE(runner.errors.empty());

    // A file where the data folder would go refuses the write; the error box says where.
    files::WriteFileAtomically(folder / "blocked", "");
    EnvironmentValue blocked("XDG_DATA_HOME", folder / "blocked/data");
    ClickAndCancel(&TOptionForm::registerButton);
    ASSERT_EQ(runner.errors.size(), 1u);
    EXPECT_TRUE(runner.errors.front().contains(QString::fromStdString(folder / "blocked/data")))
        << runner.errors.front().toStdString();
}

// An application entry that runs `exec`, for the desktop's own launcher.
std::string LauncherFor(const std::string& exec) {
    return "[Desktop Entry]\nType=Application\nName=Launch\nExec=" + exec + "\n";
}

// The Exec line of the service menu's action, as written.
std::string ActionExec(const std::string& menu) {
    std::size_t action = menu.find("[Desktop Action pack]");
    std::size_t start = menu.find("\nExec=", action) + 6;
    return menu.substr(start, menu.find('\n', start) - start);
}

TEST_F(FolderMenuTest, EachEntryStartsTheProgramWithTheFolderAsItsOneParameter) {
    if (!ToolAvailable("gio", "version")) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    // The program in a folder whose name holds blanks, quotes and what else a command line
    // could take for its own (made directly, since the program's file functions read a
    // backslash as a separator); the folder to pack with blanks. Not a "%": GLib looks for the
    // program by its name before it turns the "%%" of the Exec line back into "%".
    std::string programFolder = folder / "Veldrin \"Tools\" it's $HOME `x` a\\b";
    std::string program = programFolder + "/veldrin probe";
    std::string parent = folder / "Releases";
    std::string release = parent + "/My Release Folder";
    std::filesystem::create_directories(programFolder);
    files::ForceDirectories(release);
    std::filesystem::copy_file(probe::Program(), program);
    shell::Register(program);
    files::WriteFileAtomically(folder / "service-menu-action.desktop",
                               LauncherFor(ActionExec(files::ReadFileBytes(ServiceMenu()))));

    EnvironmentValue selected("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", release + "\n");
    EnvironmentValue uris("NAUTILUS_SCRIPT_SELECTED_URIS",
                          "file://" + parent + "/My%20Release%20Folder\n");
    EnvironmentValue current("NAUTILUS_SCRIPT_CURRENT_URI", "file://" + parent);
    struct {
        const char* entry;
        std::vector<std::string> command;
        std::string workingDir;
    } starts[] = {
        {"desktop entry", {"gio", "launch", Entry(), release}, {}},
        {"service menu", {"gio", "launch", folder / "service-menu-action.desktop", release}, {}},
        {"Nautilus script, selected in the folder shown", {Script(), "My Release Folder"}, parent},
        {"Nautilus script, a search result", {Script(), release}, folder.Path()},
    };
    int run = 0;
    for (const auto& start : starts) {
        SCOPED_TRACE(start.entry);
        std::string output = folder / ("arguments-" + std::to_string(++run));
        probe::SetOutput(output);
        std::string report;
        ASSERT_EQ(RunTool(start.command, &report, start.workingDir), 0) << report;
        std::optional<std::vector<std::string>> arguments = probe::Arguments(output);
        ASSERT_TRUE(arguments) << "the program was not started";
        ASSERT_EQ(*arguments, std::vector<std::string>{release});

        // What the program entry hands the main window: the parameters after the program's name.
        Seed({{"CurrentVersion", "23"}});
        QStringList parameters;
        for (const std::string& argument : *arguments)
            parameters << QString::fromLocal8Bit(argument.c_str());
        auto main = std::make_unique<TmainForm>(parameters);
        main->SetOptionForm(&options);
        main->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(main->StatusText(), QStringLiteral("ready... [initialized with source folder: "
                                                     "\"%1\"]")
                                          .arg(QString::fromStdString(release)));
    }

    // A selected file is no folder to pack: the script starts nothing for it. (The run ends only
    // when everything it started has closed the output it inherited.)
    files::WriteFileAtomically(parent + "/notes.txt", "");
    probe::SetOutput(folder / "arguments-for-a-file");
    ASSERT_EQ(RunTool({Script(), "notes.txt"}, nullptr, parent), 0);
    EXPECT_FALSE(files::FileExists(folder / "arguments-for-a-file"));
}

}  // namespace
