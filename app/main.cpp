// Program entry: the application, its three long-lived windows and the message loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Application.h"
#include "app/MainForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/ProgressForm.h"
#include "platform/Files.h"
#include "platform/UiSeams.h"
#include "widgets/QtDialogs.h"

namespace {

constexpr const char* UsageText =
    "Usage: veldrin [FOLDER]\n"
    "Opens the window of the Veldrin release packer. A single FOLDER goes into the source\n"
    "folder box; with none, or more than one, it shows the source folder used last.\n"
    "\n"
    "  -h, --help     Print this help and exit\n"
    "      --version  Print the program's name and version and exit\n"
    "\n"
    "veldrin-cli makes a release without the window; see veldrin(1) and veldrin-cli(1).\n";

// Qt ends the program with an abort when it finds no display; the user learns why instead.
QtMessageHandler startMessages = nullptr;

void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (startMessages) startMessages(type, context, text);
        return;
    }
    std::fputs(
        "veldrin: the window cannot be shown: no display was found (DISPLAY or "
        "WAYLAND_DISPLAY); veldrin-cli makes a release without one\n",
        stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(UsageText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("veldrin " VELDRIN_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    files::FailWritesPastSizeLimit();
    startMessages = qInstallMessageHandler(OnStartMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(startMessages);
    SetUpApplication();

    TQtDialogs dialogs;
    ui::SetDialogs(&dialogs);
    ui::SetProcessMessages([] { QCoreApplication::processEvents(); });

    // The preferences dialog exists before the main window is first shown: showing the main
    // window runs its initialisation, which may need the dialog.
    TmainForm mainForm(QApplication::arguments().mid(1));
    TOptionForm optionForm;
    mainForm.SetOptionForm(&optionForm);
    TprogressForm progressForm;
    mainForm.SetProgressForm(&progressForm);
    mainForm.show();
    int result = QApplication::exec();
    ui::SetDialogs(nullptr);
    return result;
}
