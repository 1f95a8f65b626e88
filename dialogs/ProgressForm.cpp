/*
 * Carries a build through its prepare, work and finish steps while showing its progress. SetBuild
 * has to come before the showing that is to run it: showEvent arms buildPending_, and the first
 * activation uses that up in FormActivate, which runs prepare and hands work to buildThread_.
 * BuildEnded then runs finish and turns the button into OK. building_ spans all of this and keeps
 * the dialog open, while aborted carries the user's wish to stop over to the work, which has to
 * poll it.
 */
#include "dialogs/ProgressForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "widgets/BuildThread.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"
#include "widgets/QtText.h"

// CustomizeWindowHint with only the title hint leaves out the close button, so the dialog's own
// button is the visible way to stop or leave.
TprogressForm::TprogressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      buildThread_(new TBuildThread(this)) {
    setFont(FormFont());
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    progressLabel = new QLabel(Panel1);
    progressLabel->setWordWrap(true);  // the last words name the release folder
    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setTextVisible(false);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(progressLabel);
    panelLayout->addWidget(ProgressBar);

    cancelButton = new QPushButton(this);
    cancelButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addWidget(cancelButton, 0, Qt::AlignCenter);
    setFixedSize(354, 130);
    // Has to come after the widgets are made, since it writes to the label, the button and the
    // bar.
    FormShow();
}

void TprogressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, such as a restore after minimizing; going
    // on would reset the display and arm the build a second time.
    if (event->spontaneous()) return;
    FormShow();
    buildPending_ = true;
    // A dialog that is already active may get no ActivationChange afterwards, so the build starts
    // here; otherwise changeEvent starts it.
    if (isActiveWindow()) FormActivate();
}

void TprogressForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && buildPending_)
        FormActivate();
}

// Each showing starts as the first did.
void TprogressForm::FormShow() {
    // Cleared so that a stop asked for in an earlier showing does not end the next build.
    aborted = false;
    setWindowTitle(QStringLiteral("Progress"));
    progressLabel->setText(QStringLiteral("Progress..."));
    cancelButton->setText(QStringLiteral("&Cancel"));
    cancelButton->setFocus();
    maximum_ = 100;
    position_ = 0;
    ShowScaled();
}

void TprogressForm::FormActivate() {
    if (!buildPending_) return;
    // Cleared before prepare runs: an error box takes the activation away and gives it back, and
    // that must not start the build again.
    buildPending_ = false;
    building_ = true;
    // On failure RanWell has already cleared building_, so the button closes the dialog from here
    // on.
    if (!RanWell(steps_.prepare)) return;
    buildThread_->Start(
        steps_.work ? steps_.work : [] {},
        [this](std::exception_ptr failure) { BuildEnded(failure); });
}

void TprogressForm::BuildEnded(std::exception_ptr failure) {
    // The failure is rethrown inside RanWell so that an exception from the work reaches the same
    // error box as one from prepare or finish. A stop that threw nothing still goes on to finish.
    if (failure && !RanWell([failure] { std::rethrow_exception(failure); })) return;
    if (!RanWell(steps_.finish)) return;
    building_ = false;
    // A stop asked for is over: the label says how the build ended.
    setWindowTitle(QStringLiteral("Progress"));
    cancelButton->setText(QStringLiteral("&OK"));
}

bool TprogressForm::RanWell(const std::function<void()>& step) {
    try {
        // An unset step counts as one that went well.
        if (step) step();
        return true;
    } catch (const std::exception& e) {
        // The button keeps "&Cancel": the build did not end as it should.
        building_ = false;
        setWindowTitle(QStringLiteral("Progress"));
        ShowErrorBox(FromStd(e.what()));
        return false;
    }
}

// While the build runs the press only asks it to stop; it is read between two volumes.
void TprogressForm::cancelButtonClick() {
    if (!building_) {
        // Calls done() directly; the result is Rejected however the build ended.
        done(QDialog::Rejected);
        return;
    }
    aborted = true;
    setWindowTitle(QStringLiteral("aborting..."));
}

void TprogressForm::reject() {
    if (!building_) QDialog::reject();
}

void TprogressForm::keyPressEvent(QKeyEvent* event) {
    // Escape acts as the button does. QDialog's own handling would call reject(), which does
    // nothing during a build, so no stop would be asked for.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TprogressForm::closeEvent(QCloseEvent* event) {
    // The work still reports to this dialog, so it has to stay until building_ is cleared.
    if (building_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TprogressForm::SetLabel(const std::string& text) {
    // Qt widgets may be used on the GUI thread only. The converted text is captured by value, so
    // the closure does not depend on the caller's string.
    OnWindowThread([this, shown = FromStd(text)] { progressLabel->setText(shown); });
}

void TprogressForm::SetMaximum(std::int64_t maximum) {
    OnWindowThread([this, maximum] {
        maximum_ = std::max<std::int64_t>(maximum, 0);
        // A smaller range pulls the position back with it: 80 of 100 becomes 50 when the maximum
        // drops to 50.
        position_ = std::min(position_, maximum_);
        ShowScaled();
    });
}

void TprogressForm::SetPosition(std::int64_t position) {
    OnWindowThread([this, position] {
        position_ = std::clamp<std::int64_t>(position, 0, maximum_);
        ShowScaled();
    });
}

// QProgressBar counts in int: a range beyond it is shown in coarser steps. An empty range would
// make it a busy indicator, so it keeps at least one step.
void TprogressForm::ShowScaled() {
    // A maximum of 5,000,000,000 gives scale 3 and a range of 1,666,666,666; a maximum of 100
    // gives scale 1 and is shown as it is.
    const std::int64_t scale = maximum_ / INT_MAX + 1;
    ProgressBar->setRange(0, static_cast<int>(std::max<std::int64_t>(maximum_ / scale, 1)));
    ProgressBar->setValue(static_cast<int>(position_ / scale));
}
