// The main window while a build runs on a thread of its own: it keeps painting and shows a busy
// cursor, but takes no input, except on the one button that stops the build (Escape presses
// it too). The windows the build opens, its questions and the progress dialog, take input as
// usual.
#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

class TBuildInputBlock final : public QObject {
public:
    // `stop` may be hidden or disabled while nothing can be stopped.
    TBuildInputBlock(QWidget* window, QAbstractButton* stop);
    ~TBuildInputBlock() override;
    TBuildInputBlock(const TBuildInputBlock&) = delete;
    TBuildInputBlock& operator=(const TBuildInputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QAbstractButton* stop_;
};
