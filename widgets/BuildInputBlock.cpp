/*
 * Holds back the input of one window while an object of this class lives. The constructor puts a
 * filter on the whole application and pushes a busy cursor; the destructor takes both away. The
 * filter lets through what is not input and what belongs to another window, and turns Escape into
 * a click on the stop button.
 */
#include "widgets/BuildInputBlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

TBuildInputBlock::TBuildInputBlock(QWidget* window, QAbstractButton* stop)
    : window_(window), stop_(stop) {
    qApp->installEventFilter(this);
    // The arrow stays beside the hourglass: the Stop button can still be clicked.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

TBuildInputBlock::~TBuildInputBlock() {
    // Override cursors stack, so the one pushed in the constructor needs exactly one restore.
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool TBuildInputBlock::eventFilter(QObject* watched, QEvent* event) {
    if (!IsInput(event->type())) return false;
    // Menu shortcuts go to actions, not widgets: they count as the window's while it is active.
    auto* widget = qobject_cast<QWidget*>(watched);
    // window() ends at the nearest top-level ancestor, so a dialog with window_ as its parent
    // still counts as another window.
    const bool inWindow =
        widget ? widget->window() == window_ : QApplication::activeWindow() == window_;
    if (!inWindow) return false;
    // Asked anew at each event, since the button's state may change during the block.
    const bool stoppable = stop_->isVisible() && stop_->isEnabled();
    if (stoppable && widget && (widget == stop_ || stop_->isAncestorOf(widget))) return false;
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && stoppable)
        stop_->click();
    return true;
}
