// TprogressForm: the dialog the outer package build runs in. Each showing runs the build it was
// handed once, as soon as the dialog is active, on a thread of its own; the label and the bar
// follow the build, and the button asks it to stop after the zip being written. Once the build
// has ended the button closes the dialog.
#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>

#include "packaging/OuterBuild.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TBuildThread;

// A build in the dialog's three steps. Each may be left unset; an exception from any of them is
// shown in the error box and ends the build there.
struct TProgressSteps {
    std::function<void()> prepare;  // on the window's thread, as the dialog becomes active
    std::function<void()> work;     // on the build's thread, reporting through the dialog
    std::function<void()> finish;   // on the window's thread, once `work` has returned
};

class TprogressForm : public QDialog, public IOuterProgress {
    Q_OBJECT
public:
    explicit TprogressForm(QWidget* parent = nullptr);

    // What the next showing runs.
    void SetBuild(TProgressSteps steps) { steps_ = std::move(steps); }

    void FormShow();
    void FormActivate();
    void cancelButtonClick();

    // What the build reports, from its own thread. The bar takes any 64-bit range, scaled to
    // what it can show.
    void SetLabel(const std::string& text) override;
    void SetMaximum(std::int64_t maximum) override;
    void SetPosition(std::int64_t position) override;
    bool AbortRequested() override { return aborted; }

    // From the activation until the last step has ended.
    bool Building() const { return building_; }
    // The bar's range before it is scaled down to what QProgressBar holds.
    std::int64_t Maximum() const { return maximum_; }

    QFrame* Panel1;
    QLabel* progressLabel;
    QProgressBar* ProgressBar;
    QPushButton* cancelButton;
    std::atomic<bool> aborted = false;  // read by the build's thread

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs `step` on the window's thread; false, once the error box has shown what it threw.
    bool RanWell(const std::function<void()>& step);
    void BuildEnded(std::exception_ptr failure);
    void ShowScaled();

    TProgressSteps steps_;
    TBuildThread* buildThread_;
    bool buildPending_ = false;
    bool building_ = false;
    std::int64_t maximum_ = 100;
    std::int64_t position_ = 0;
};
