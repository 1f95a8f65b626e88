// Program entry: the application, its three long-lived windows and the message loop.
#include <QApplication>

#include "app/Application.h"
#include "app/MainForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/ProgressForm.h"
#include "platform/UiSeams.h"
#include "widgets/QtDialogs.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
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
