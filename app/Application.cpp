#include "app/Application.h"

#include <QApplication>
#include <QIcon>

#include "widgets/ErrorBox.h"

void SetUpApplication() {
    QApplication::setApplicationName(ApplicationTitle);
    // No display name: the window system would append it to every window's title, and each
    // window carries its own full title already.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veldrin.png")));
}
