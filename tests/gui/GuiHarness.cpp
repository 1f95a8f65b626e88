/*
 * Starts the one Qt application the GUI tests share and stands in for its modal loop, message
 * boxes and pickers. The fixture's constructor redirects the settings and installs its runner and
 * fakes, so a dialog the program opens lands in the runner, which shows it without blocking and
 * lets the next scripted action close it. The destructor undoes this in turn, so no state passes
 * to the next test. Waiting is done by polling Qt's events, and folder changes made meanwhile are
 * counted in process-wide atomics that the destructor checks.
 */
#include "GuiHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "app/Application.h"
#include "dialogs/AboutForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/ProgressForm.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "settings/RegStorage.h"
#include "widgets/QtDialogs.h"

namespace {

QApplication& Application() {
    // QApplication keeps a reference to argc and uses argv for its whole life, so both must be
    // static.
    static int argc = 1;
    static char name[] = "veldrin-gui-test";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen while QApplication is constructed, so this has to come first.
    // A value already set wins, which lets a run use a real screen.
    if (!std::getenv("QT_QPA_PLATFORM")) SetEnv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // Qt's offscreen platform on Windows reads its fonts from one folder (Wine passes no QT_
    // variable on to Windows programs, so the build names the folder in one of its own).
    if (!std::getenv("QT_QPA_FONTDIR")) {
        const char* fonts = std::getenv("VELDRIN_FONT_DIR");
        const char* windows = std::getenv("WINDIR");
        SetEnv("QT_QPA_FONTDIR", fonts     ? std::string(fonts)
                                 : windows ? std::string(windows) + "\\Fonts"
                                           : std::string());
    }
#endif
    // The lambda runs on the first call only; later tests get the same object, which is not
    // deleted before the process ends.
    static QApplication* application = [] {
        auto* app = new QApplication(argc, argv);
        SetUpApplication();  // as the program does
        return app;
    }();
    return *application;
}

QString ScreensDir() {
    const char* dir = std::getenv("VELDRIN_SCREENS");
    return QDir::cleanPath(dir ? QString::fromLocal8Bit(dir)
                               : QStringLiteral(VELDRIN_BINARY_DIR "/../screens"));
}

}  // namespace

std::string OsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', files::PathDelim);
    return path;
}

QString OsPathQ(const char* path) { return QString::fromStdString(OsPath(path)); }

std::map<std::string, std::string> Tree(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    // Folders are not entries themselves, so an empty one leaves no trace in a comparison. A
    // missing root throws.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), root).string()] =
                files::ReadFileBytes(entry.path().string());
    return tree;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const files::TDirEntry& entry : files::ListDirectory(folder)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The events go straight to the widget and are handled before sendEvent returns, so neither focus
// nor an event loop is needed.
void TypeText(QWidget& widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the Basic Multilingual Plane is one key of two QChars.
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString key = text.mid(i, length);
        // Skips the second half of a pair: for "a" plus one emoji (three QChars), i=0 sends one
        // QChar, i=1 sends two and moves i to 2, and the loop ends at 3. A high surrogate at the
        // very end is sent alone.
        i += length - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(&widget, &press);
        QApplication::sendEvent(&widget, &release);
    }
}

namespace {
// Atomic because the folder functions below may be called from a build's thread while the GUI
// thread sets the flag.
std::atomic<bool> waiting{false};
std::atomic<int> folderChanges{0};
}  // namespace

#ifndef _WIN32
// These definitions take the place of the C library's for the whole test program, the Qt and
// standard libraries included.
extern "C" int chdir(const char* path) {
    if (waiting) ++folderChanges;
    // Goes to the kernel directly, since a call to chdir here would come back to this function.
    // The attempt is counted even if it fails; syscall sets errno as the library's function would.
    return static_cast<int>(syscall(SYS_chdir, path));
}
extern "C" int fchdir(int fd) {
    if (waiting) ++folderChanges;
    return static_cast<int>(syscall(SYS_fchdir, fd));
}
#endif

int FolderChangesWhileWaiting() { return folderChanges; }
void ResetFolderChanges() { folderChanges = 0; }

void WaitUntil(const std::function<bool()>& done, const std::function<void()>& meanwhile,
               std::chrono::milliseconds limit) {
    // The destructor clears the flag on the timeout's early return too.
    struct TWaiting {
        TWaiting() { waiting = true; }
        ~TWaiting() { waiting = false; }
    } counting;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested first, so one that already holds handles no events and never calls
    // `meanwhile`. A timeout records a failure but returns normally, so the caller's next lines
    // still run.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "still waiting after " << limit.count() << " ms";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (meanwhile) meanwhile();
    }
}

void SaveScreen(QWidget& widget, const QString& name) {
    QDir().mkpath(ScreensDir());
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(ScreensDir() + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
}

int ScriptedRunner::Run(QDialog& dialog) {
    // Error boxes are answered before the script is looked at, so they use up no action and are
    // never shown.
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        shown.push_back("error");
        errors.push_back(box->text());
        return QMessageBox::Ok;
    }
    shown.push_back(dialog.metaObject()->className());
    // A dialog object can be run several times and show() does not reset its result, so without
    // this an action that closes nothing would return the previous run's.
    dialog.setResult(QDialog::Rejected);
    dialog.show();  // runs the dialog's show handler, as exec() would
    QCoreApplication::processEvents();
    if (auto* progress = qobject_cast<TprogressForm*>(&dialog))
        WaitUntil([progress] { return !progress->Building(); }, whileBuilding);
    if (onShow) onShow(dialog);
    int result = QDialog::Rejected;
    if (script.empty())
        ADD_FAILURE() << "no scripted action for " << shown.back();
    else {
        Action action = script.front();
        // Removed before it runs: an action may open another dialog, whose nested Run must find
        // the next action at the front.
        script.pop_front();
        result = action(dialog);
    }
    dialog.hide();
    return result;
}

bool FakeDialogs::Question(const std::string& text) {
    informations.push_back(text);
    // With no answers left the reply is No: {true} answers Yes once, then No to each further
    // question.
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::BrowseForFolder(const std::string& title) {
    titles.push_back(title);
    if (folders.empty()) return std::nullopt;
    auto answer = folders.front();
    folders.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::OpenFile(const std::string& title, const std::string&) {
    titles.push_back(title);
    if (openFiles.empty()) return std::nullopt;
    auto answer = openFiles.front();
    openFiles.pop_front();
    return answer;
}

#ifdef _WIN32
namespace {

// The registry of one test on Windows: the current user's keys and the classes redirected, in
// this process, to keys of their own below the test key, so that the tests run side by side and
// a developer's own settings are never touched.
const char* const SandboxKey = "Software\\Veldrin-Test";

std::string SandboxOf(const char* root) {
    return std::string(SandboxKey) + "\\" + std::to_string(TempFolder::Pid()) + "\\" + root;
}

void Redirect(HKEY root, const char* name) {
    HKEY key = nullptr;
    // Clears what an earlier test or a killed process with the same number may have left.
    RegDeleteTreeA(HKEY_CURRENT_USER, SandboxOf(name).c_str());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SandboxOf(name).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(root, key), ERROR_SUCCESS);
    RegCloseKey(key);
}

void RedirectRegistry() {
    Redirect(HKEY_CLASSES_ROOT, "classes");
    Redirect(HKEY_CURRENT_USER, "user");  // last: the sandbox keys are below the real one
}

std::string savedAppData;

void RestoreRegistry() {
    // The current user comes back first, because the delete below must reach the real key that
    // holds the sandbox.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER,
                   (std::string(SandboxKey) + "\\" + std::to_string(TempFolder::Pid())).c_str());
}

}  // namespace
#endif

// `folder` is declared before `hivePath`, so it exists when the path is built. Widgets that are
// members of a derived fixture are constructed after this body, when the application is ready.
GuiTest::GuiTest() : hivePath(folder / "registry.reg") {
    Application();
#ifdef _WIN32
    RedirectRegistry();
    // The program's own state (the release in progress) goes below %APPDATA%: the test's folder.
    if (const char* appData = std::getenv("APPDATA")) savedAppData = appData;
    SetEnv("APPDATA", folder.Path());
#else
    SetEnv("VELDRIN_REGISTRY", hivePath);
#endif
    SetModalRunner(&runner);
    ui::SetDialogs(&dialogs);
}

GuiTest::~GuiTest() {
    EXPECT_EQ(FolderChangesWhileWaiting(), 0) << "the current folder changed while a build ran";
    // The counter belongs to the process; left alone, one test's changes would fail the next one
    // too.
    ResetFolderChanges();
    ui::SetDialogs(nullptr);
    SetModalRunner(nullptr);
#ifdef _WIN32
    RestoreRegistry();
    SetEnv("APPDATA", savedAppData);
#endif
}

void GuiTest::Seed(const std::map<std::string, std::string>& values) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(SettingsKey, true));
    for (const auto& [name, value] : values) {
        // "dword:2" is stored as the integer 2, and Stored gives the same text back. Anything but
        // a number after the prefix makes stoi throw.
        if (value.rfind("dword:", 0) == 0)
            registry.WriteInteger(name, std::stoi(value.substr(6)));
        else
            registry.WriteString(name, value);
    }
}

std::string GuiTest::Stored(const std::string& name) {
    TRegistry registry;
    // Opened without creating, so that looking leaves no key behind. A missing value and an empty
    // text both read as "".
    if (!registry.OpenKey(SettingsKey, false) || !registry.ValueExists(name)) return std::string();
    if (registry.GetDataType(name) == TRegDataType::Integer)
        return "dword:" + std::to_string(registry.ReadInteger(name));
    return registry.ReadString(name);
}

bool GuiTest::SettingsExist() {
    TRegistry registry;
    return registry.KeyExists(SettingsKey);
}

void GuiTest::SaveMessageBox(const QString& name, const std::function<void(ui::IDialogs&)>& show) {
    struct Photographer final : TModalRunner {
        QString name;
        int Run(QDialog& dialog) override {
            dialog.show();
            SaveScreen(dialog, name);
            dialog.hide();
            return QMessageBox::Ok;
        }
    } photographer;
    photographer.name = name;
    // Replaces the scripted runner for this one call, so the box is photographed rather than
    // recorded as an error; the last line puts it back.
    SetModalRunner(&photographer);
    TQtDialogs shown;
    show(shown);
    SetModalRunner(&runner);
}

int PressOk(QDialog& dialog) {
    if (auto* options = qobject_cast<TOptionForm*>(&dialog))
        options->okButton->click();
    else if (auto* about = qobject_cast<TaboutForm*>(&dialog))
        about->CloseButton->click();
    else if (auto* progress = qobject_cast<TprogressForm*>(&dialog))
        progress->cancelButton->click();  // "&OK" once the build has ended
    else
        ADD_FAILURE() << "no OK button known for " << dialog.metaObject()->className();
    // The result the dialog's own handler set. If the click did not close the dialog, this is
    // still the Rejected that Run put there.
    return dialog.result();
}

int PressCancel(QDialog& dialog) {
    if (auto* options = qobject_cast<TOptionForm*>(&dialog))
        options->cancelButton->click();
    else
        ADD_FAILURE() << "no Cancel button known for " << dialog.metaObject()->className();
    return dialog.result();
}
