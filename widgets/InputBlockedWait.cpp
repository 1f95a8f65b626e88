#include "widgets/InputBlockedWait.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

TInputBlockedWait::TInputBlockedWait(process::TWaitingHandler& onWaiting,
                                     process::TWaitingHandler onTick)
    : onWaiting_(onWaiting), onTick_(std::move(onTick)) {
    onWaiting_ = [this](std::chrono::milliseconds elapsed) { Pump(elapsed); };
}

TInputBlockedWait::~TInputBlockedWait() {
    onWaiting_ = nullptr;
    if (!blocking_) return;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void TInputBlockedWait::Pump(std::chrono::milliseconds elapsed) {
    if (!blocking_) {
        blocking_ = true;
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (onTick_) onTick_(elapsed);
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
            event->ignore();
            return true;
        default:
            return false;
    }
}
