/*
 * Passes dialogs to the one installed runner, which is borrowed and never deleted here.
 */
#include "widgets/ModalRunner.h"

#include <QDialog>

namespace {
TModalRunner* currentRunner = nullptr;
}

int RunModal(QDialog& dialog) { return currentRunner ? currentRunner->Run(dialog) : dialog.exec(); }

void SetModalRunner(TModalRunner* runner) { currentRunner = runner; }
