// The fixture of the tests that drive the main window: the window started as the program entry
// starts it, on a machine where this version has run before or a fresh one.
#pragma once

#include <QStringList>
#include <map>
#include <memory>
#include <string>

#include "GuiHarness.h"
#include "app/MainForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/ProgressForm.h"

class MainWindowTest : public GuiTest {
protected:
    // The program entry's order: main window, preferences and progress dialogs, then the first
    // show.
    TmainForm& Start(QStringList parameters = {}) {
        main = std::make_unique<TmainForm>(std::move(parameters));
        main->SetOptionForm(&options);
        main->SetProgressForm(&progress);
        main->show();
        QCoreApplication::processEvents();
        return *main;
    }
    // Presses the Packaging page's inner "&Create" and waits for the build to end.
    static void CreateInner(TmainForm& form) {
        form.createInnerPackageButton->click();
        WaitUntil([&form] { return !form.Building(); });
    }
    // A machine where this version has run before.
    void SeedInstalled(std::map<std::string, std::string> values = {}) {
        values.emplace("CurrentVersion", "23");
        Seed(values);
    }

    TOptionForm options;
    TprogressForm progress;
    std::unique_ptr<TmainForm> main;
};
