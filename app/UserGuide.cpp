/*
 * Shows the guide in a dialog that leaves the rest of the program usable: the first call builds it
 * from a Markdown resource, and calls made while it is open bring that same dialog forward.
 */
#include "app/UserGuide.h"

#include <QDialog>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

void ShowUserGuide(QWidget* parent) {
    if (auto* open = parent->findChild<QDialog*>(QStringLiteral("userGuide"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* guide = new QDialog(parent);
    guide->setObjectName(QStringLiteral("userGuide"));
    // Closing frees the dialog, so the next call's search finds nothing and builds anew.
    guide->setAttribute(Qt::WA_DeleteOnClose);
    guide->setWindowTitle(QStringLiteral("Veldrin - User Guide"));
    auto* text = new QTextBrowser(guide);
    text->setOpenExternalLinks(true);
    QFile file(QStringLiteral(":/user-guide.md"));
    if (file.open(QIODevice::ReadOnly)) text->setMarkdown(QString::fromUtf8(file.readAll()));
    auto* layout = new QVBoxLayout(guide);
    layout->addWidget(text);
    guide->resize(620, 520);
    guide->show();
}
