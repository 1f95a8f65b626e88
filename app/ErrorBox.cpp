/*
 * Shows an error message in a modal box over the active window until it is closed.
 */
#include "app/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

#include "app/ModalRunner.h"

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    RunModal(box);
}
