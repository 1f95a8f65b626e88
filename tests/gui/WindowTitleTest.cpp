// Window titles as the window system shows them: run under a real X server (xvfb-run), where the
// title bar text is the window's _NET_WM_NAME property.
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <functional>
#include <memory>

#include "GuiHarness.h"
#include "app/MainForm.h"
#include "dialogs/OptionForm.h"
#include "widgets/ErrorBox.h"
#include "widgets/QtDialogs.h"

namespace {

// A property the X server holds for the window, as xprop prints it after " = "; empty when there
// is none.
QString WindowProperty(QWidget& window, const QString& property) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QCoreApplication::processEvents();
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window.winId()), property});
        xprop.waitForFinished();
        // _NET_WM_NAME(UTF8_STRING) = "Veldrin - Options"
        QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        qsizetype start = line.indexOf(QStringLiteral(" = \""));
        if (start >= 0 && line.endsWith(QLatin1Char('"'))) return line.mid(start + 3);
        QThread::msleep(20);
    }
    return QString();
}

// The title the X server holds for the window; empty when there is none.
QString WindowSystemTitle(QWidget& window) {
    QString value = WindowProperty(window, QStringLiteral("_NET_WM_NAME"));
    return value.isEmpty() ? value : value.mid(1, value.size() - 2);
}

// Shows every dialog, notes the title the window system gives it and closes it.
class TitleRunner final : public TModalRunner {
public:
    int Run(QDialog& dialog) override {
        dialog.show();
        titles.push_back(WindowSystemTitle(dialog));
        dialog.hide();
        return QDialog::Rejected;
    }
    std::vector<QString> titles;
};

class WindowTitleTest : public GuiTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            GTEST_SKIP() << "needs an X server (xvfb-run) and xprop";
        Seed({{"CurrentVersion", "23"}});
        SetModalRunner(&titles);
        ui::SetDialogs(&qtDialogs);
    }

    TitleRunner titles;
    TQtDialogs qtDialogs;
};

TEST_F(WindowTitleTest, EveryWindowAndMessageBoxCarriesItsOwnTitleOnly) {
    TOptionForm options;
    TmainForm main({});
    main.SetOptionForm(&options);
    main.show();
    EXPECT_EQ(WindowSystemTitle(main), QStringLiteral("Veldrin - version 0.23"));
    // The desktop entry's StartupWMClass names the instance, so the window goes with its launcher.
    EXPECT_EQ(WindowProperty(main, QStringLiteral("WM_CLASS")),
              QStringLiteral("\"org.morvane.veldrin\", \"Veldrin\""));

    struct {
        const char* window;
        std::function<void()> open;
        QString title;
    } cases[] = {
        {"preferences", [&] { main.Preferences1->trigger(); }, "Veldrin - Options"},
        {"about", [&] { main.About1->trigger(); }, "Veldrin - About..."},
        {"error box", [] { ShowErrorBox(QStringLiteral("Some error")); }, "Veldrin"},
        {"information", [] { ui::Dialogs().Information("Some news"); }, "Update"},
        {"question", [] { ui::Dialogs().Question("Go on?"); }, "Update"},
        {"folder browser", [] { ui::Dialogs().BrowseForFolder("Select base folder..."); },
         "Select base folder..."},
        {"file picker", [] { ui::Dialogs().OpenFile("Select directory", ""); }, "Select directory"},
    };
    for (const auto& c : cases) {
        titles.titles.clear();
        c.open();
        ASSERT_EQ(titles.titles.size(), 1u) << c.window;
        EXPECT_EQ(titles.titles.front(), c.title) << c.window;
    }
}

}  // namespace
