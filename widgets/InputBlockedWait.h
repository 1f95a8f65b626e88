// The main window while the archiver runs: it takes no input, but it keeps painting and shows a
// busy cursor, so that the desktop never takes it for a program that hangs.
#pragma once

#include <QObject>

#include "platform/Process.h"

class TInputBlockedWait final : public QObject {
public:
    // Takes over the driver's OnWaiting for as long as it lives; `onTick`, when set, is called
    // with the time since the start before each round of events.
    explicit TInputBlockedWait(process::TWaitingHandler& onWaiting,
                               process::TWaitingHandler onTick = {});
    ~TInputBlockedWait() override;
    TInputBlockedWait(const TInputBlockedWait&) = delete;
    TInputBlockedWait& operator=(const TInputBlockedWait&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Called while the archiver runs: the first call blocks input and shows the busy cursor.
    void Pump(std::chrono::milliseconds elapsed);

    process::TWaitingHandler& onWaiting_;
    process::TWaitingHandler onTick_;
    bool blocking_ = false;
};
