// What the GUI tests share: the application object, a settings hive of their own, a modal runner
// that drives the real dialogs from a script, fake pickers and message boxes, and screenshots.
#pragma once

#include <gtest/gtest.h>
#include <QDialog>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../unit/packaging/StandIns.h"
#include "../unit/platform/TempFolder.h"
#include "platform/UiSeams.h"
#include "widgets/ModalRunner.h"

class QWidget;

// Readable QStrings in test messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A path written with "/" as the program writes it on this system ("\\" separates on Windows).
std::string OsPath(std::string path);
QString OsPathQ(const char* path);

// Every regular file below `root`, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root);
// The names in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder);

// Types the text into the widget one key at a time, any character at all (QTest's key clicks
// take ASCII only).
void TypeText(QWidget& widget, const QString& text);

// Handles the window's events until `done` is true, calling `meanwhile` (when set) between two
// rounds; a failure of the test once `limit` has passed.
void WaitUntil(const std::function<bool()>& done, const std::function<void()>& meanwhile = {},
               std::chrono::milliseconds limit = std::chrono::minutes(2));

// The changes of the process's current folder (chdir, fchdir; std::filesystem::current_path
// calls them too) made from any thread while WaitUntil waited: a build must make none, since
// every thread shares that folder. Not counted on Windows.
int FolderChangesWhileWaiting();
void ResetFolderChanges();

// Saves a picture of the widget as <screens>/<name>.png.
void SaveScreen(QWidget& widget, const QString& name);

// Shows each dialog without blocking, photographs it and lets the next scripted action close it.
// Error boxes are answered by the runner itself and recorded. The progress dialog's build is
// waited for before its action, with `whileBuilding` called meanwhile.
class ScriptedRunner final : public TModalRunner {
public:
    using Action = std::function<int(QDialog&)>;
    int Run(QDialog& dialog) override;

    std::deque<Action> script;
    std::vector<std::string> shown;        // class names of the dialogs run, error boxes as "error"
    std::vector<QString> errors;           // texts of the error boxes
    std::function<void(QDialog&)> onShow;  // called with each scripted dialog while it is shown
    std::function<void()> whileBuilding;
};

// Message boxes and pickers answered from lists; what was said is recorded.
class FakeDialogs final : public ui::IDialogs {
public:
    void Information(const std::string& text) override { informations.push_back(text); }
    bool Question(const std::string& text) override;
    bool QuestionDefaultNo(const std::string& text) override {
        defaultNo.push_back(text);
        return Question(text);
    }
    std::optional<std::string> BrowseForFolder(const std::string& title) override;
    std::optional<std::string> OpenFile(const std::string& title,
                                        const std::string& initialFile) override;

    std::vector<std::string> informations;  // questions too
    std::vector<std::string> defaultNo;     // the questions whose default answer is No
    std::vector<std::string> titles;
    std::deque<bool> answers;
    std::deque<std::optional<std::string>> folders;  // nothing = cancel
    std::deque<std::optional<std::string>> openFiles;
};

// Every GUI test: a fresh hive in a temporary folder, the runner and the fakes installed.
class GuiTest : public testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;

    // Writes text values into the Settings key (creating it); numbers are given as "dword:N".
    void Seed(const std::map<std::string, std::string>& values);
    std::string Stored(const std::string& name);  // a text value, "" when missing
    bool SettingsExist();
    // Shows a message box through the program's own dialogs (`show` calls one of them) and
    // saves its picture as <name>.png.
    void SaveMessageBox(const QString& name, const std::function<void(ui::IDialogs&)>& show);
    void SaveInformationBox(const std::string& text, const QString& name) {
        SaveMessageBox(name, [&text](ui::IDialogs& shown) { shown.Information(text); });
    }

    TempFolder folder;
    ScriptedRunner runner;
    FakeDialogs dialogs;
    std::string hivePath;
};

// Scripted actions.
int PressOk(QDialog& dialog);      // the dialog's own OK button
int PressCancel(QDialog& dialog);  // the dialog's Cancel button
