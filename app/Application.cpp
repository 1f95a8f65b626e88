#include "app/Application.h"

#include <QApplication>
#include <QIcon>

#include "widgets/ErrorBox.h"

void SetUpApplication() {
    QApplication::setApplicationName(ApplicationTitle);
    // The desktop entry's id names the windows, so that the desktop groups them with the program's
    // launcher: the application id on Wayland, and on X11 the instance part of WM_CLASS, which
    // the entry's StartupWMClass names (read when the first window is made).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.morvane.veldrin"));
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", QByteArrayLiteral("org.morvane.veldrin"));
    // No display name: the window system would append it to every window's title, and each
    // window carries its own full title already.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veldrin.png")));
}
