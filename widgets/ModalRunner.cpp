#include "widgets/ModalRunner.h"

#include <QDialog>

namespace {
ModalRunner* currentRunner = nullptr;
}

int RunModal(QDialog& dialog) { return currentRunner ? currentRunner->Run(dialog) : dialog.exec(); }

void SetModalRunner(ModalRunner* runner) { currentRunner = runner; }
