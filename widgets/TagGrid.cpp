#include "widgets/TagGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "widgets/Cp437Text.h"

namespace {

constexpr int ValueColumn = 1;

class TValueDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A plain line editor: the item views' own one widens with a long value, over the grid's edge.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        line->setValidator(new TCp437Validator(line));
        // The editor stays open, and a click on a page tab takes no focus from it: the value
        // goes into the grid as it is typed, so the window's tags always hold it.
        connect(line, &QLineEdit::textEdited, this,
                [this, line] { emit const_cast<TValueDelegate*>(this)->commitData(line); });
        return line;
    }
    // A value committed while typing comes back here; setting it again would move the cursor.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && line->text() == index.data(Qt::EditRole).toString()) return;
        QStyledItemDelegate::setEditorData(editor, index);
    }
};

}  // namespace

TTagGrid::TTagGrid(int rows, QWidget* parent) : QTableWidget(rows, 2, parent) {
    setItemDelegateForColumn(ValueColumn, new TValueDelegate(this));
    // Every way of making a value cell current opens its editor.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Tab and Shift+Tab go to the value of the next or previous row, the fixed column of names left
// out, and wrap around at the ends as the grid's cells do.
QModelIndex TTagGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if ((cursorAction != MoveNext && cursorAction != MovePrevious) || rowCount() == 0)
        return QTableWidget::moveCursor(cursorAction, modifiers);
    int row = currentIndex().isValid() ? currentIndex().row() : -1;
    row = cursorAction == MoveNext ? (row + 1) % rowCount() : (row + rowCount() - 1) % rowCount();
    return model()->index(row, ValueColumn);
}

// The editor opens as the current cell changes, but only while the grid is visible: shown
// later, the grid opens it then.
void TTagGrid::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    if (currentIndex().isValid() && !Editing()) edit(currentIndex(), CurrentChanged, nullptr);
}
