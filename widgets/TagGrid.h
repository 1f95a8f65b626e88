// The main window's tag grid: the tag names in a fixed first column, the values edited in place
// in the second. The current value cell's editor is always open, Tab moves from value to value,
// and typed text shows at once as code page 437 keeps it, as the NFO will hold it.
#pragma once

#include <QTableWidget>

class TTagGrid final : public QTableWidget {
    Q_OBJECT
public:
    explicit TTagGrid(int rows, QWidget* parent = nullptr);

    bool Editing() const { return state() == EditingState; }

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void showEvent(QShowEvent* event) override;
};
