/*
 * Keeps the program painting while the archiver runs, by setting itself as the callback for the
 * wait. Each call goes to Pump, which blocks input the first time, reports the tick and then
 * handles pending events for up to 50 milliseconds. The filter covers all windows, not just one.
 */
#include "widgets/InputBlockedWait.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

TInputBlockedWait::TInputBlockedWait(decltype(TCompression::OnWaiting)& onWaiting, TTick onTick)
    : onWaiting_(onWaiting), onTick_(std::move(onTick)) {
    onWaiting_ = [this](const TArchiverWait& wait) {
        Pump(wait);
        return true;
    };
}

TInputBlockedWait::~TInputBlockedWait() {
    // The callback holds this object's pointer, so it must not outlive it.
    onWaiting_ = nullptr;
    // Without a call to Pump there is no cursor to restore, and restoring would take away someone
    // else's.
    if (!blocking_) return;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void TInputBlockedWait::Pump(const TArchiverWait& wait) {
    if (!blocking_) {
        blocking_ = true;
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The tick comes first, so that what it changes can be painted in the same round.
    if (onTick_) onTick_(wait);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool TInputBlockedWait::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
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
        case QEvent::Close:  // a window closed meanwhile would end the program under the archiver
            // Events start out accepted, and a close goes ahead unless its event is ignored, even
            // when filtered.
            event->ignore();
            return true;
        default:
            return false;
    }
}
