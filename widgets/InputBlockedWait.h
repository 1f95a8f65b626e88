// The main window while the archiver runs: it takes no input, but it keeps painting and shows a
// busy cursor, so that the desktop never takes it for a program that hangs.
#pragma once

#include <QObject>

#include "packaging/Compression.h"

class TInputBlockedWait final : public QObject {
public:
    using TTick = std::function<void(const TArchiverWait&)>;
    // Takes over the driver's OnWaiting for as long as it lives; `onTick`, when set, is called
    // with where the run stands before each round of events.
    explicit TInputBlockedWait(decltype(TCompression::OnWaiting)& onWaiting, TTick onTick = {});
    ~TInputBlockedWait() override;
    TInputBlockedWait(const TInputBlockedWait&) = delete;
    TInputBlockedWait& operator=(const TInputBlockedWait&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Called while the archiver runs: the first call blocks input and shows the busy cursor.
    void Pump(const TArchiverWait& wait);

    decltype(TCompression::OnWaiting)& onWaiting_;
    TTick onTick_;
    bool blocking_ = false;
};
