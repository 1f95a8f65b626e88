#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/Files.h"
#include "widgets/ModalRunner.h"
#include "widgets/QtText.h"

namespace {

int RunMessage(QMessageBox::Icon icon, const std::string& text,
               QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    QMessageBox box(icon, QString::fromLatin1(ui::MessageCaption), FromStd(text), buttons,
                    QApplication::activeWindow());
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return RunModal(box);
}

// The dialog's choice as the system writes paths (no trailing separator but at a root).
std::optional<std::string> Chosen(QFileDialog& dialog) {
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ToStd(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

}  // namespace

void TQtDialogs::Information(const std::string& text) {
    RunMessage(QMessageBox::Information, text, QMessageBox::Ok);
}

bool TQtDialogs::Question(const std::string& text) {
    return RunMessage(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool TQtDialogs::QuestionDefaultNo(const std::string& text) {
    return RunMessage(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> TQtDialogs::BrowseForFolder(const std::string& title) {
    QFileDialog dialog(QApplication::activeWindow(), FromStd(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return Chosen(dialog);
}

// The picker opens in the folder of the current file, with that file chosen when it exists; a
// relative path is taken against the current folder, as the program reads it. Without that
// folder the picker opens in the user's home, or in the current folder when there is no home.
std::optional<std::string> TQtDialogs::OpenFile(const std::string& title,
                                                const std::string& initialFile) {
    QFileDialog dialog(QApplication::activeWindow(), FromStd(title));
    dialog.setFileMode(QFileDialog::ExistingFile);  // the chosen file must exist
    dialog.setNameFilter(QStringLiteral("All files (*)"));
    QFileInfo current(FromStd(files::FullPath(files::NormalizeSeparators(initialFile))));
    if (!initialFile.empty() && current.absoluteDir().exists()) {
        dialog.setDirectory(current.absoluteDir());
        if (current.isFile()) dialog.selectFile(current.absoluteFilePath());
    } else {
        dialog.setDirectory(QDir::home().exists() ? QDir::home() : QDir::current());
    }
    return Chosen(dialog);
}
