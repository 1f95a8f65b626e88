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

class MainWindowTest : public GuiTest {
protected:
    // The program entry's order: main window, preferences dialog, then the first show.
    TmainForm& Start(QStringList parameters = {}) {
        main = std::make_unique<TmainForm>(std::move(parameters));
        main->SetOptionForm(&options);
        main->show();
        QCoreApplication::processEvents();
        return *main;
    }
    // A machine where this version has run before.
    void SeedInstalled(std::map<std::string, std::string> values = {}) {
        values.emplace("CurrentVersion", "23");
        Seed(values);
    }

    TOptionForm options;
    std::unique_ptr<TmainForm> main;
};
