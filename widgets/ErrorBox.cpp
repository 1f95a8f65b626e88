/*
 * Shows a critical message over the active window, or without a parent when none is active.
 */
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

#include "widgets/ModalRunner.h"

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    RunModal(box);
}
