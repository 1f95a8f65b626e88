// TprogressForm: the dialog the outer package build runs in. Each showing runs the build it was
// handed once, as soon as the dialog is active; the label and the bar follow the build, and the
// button asks it to stop after the zip being written. Once the build has ended the button
// closes the dialog.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "packaging/OuterBuild.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TprogressForm : public QDialog, public IOuterProgress {
    Q_OBJECT
public:
    explicit TprogressForm(QWidget* parent = nullptr);

    // What the next showing runs; an exception from it is shown in the error box.
    void SetBuild(std::function<void()> build) { build_ = std::move(build); }

    void FormShow();
    void FormActivate();
    void cancelButtonClick();

    // What the build reports. The bar takes any 64-bit range, scaled to what it can show.
    void SetLabel(const std::string& text) override;
    void SetMaximum(std::int64_t maximum) override;
    void SetPosition(std::int64_t position) override;
    bool AbortRequested() override { return aborted; }

    bool Building() const { return building_; }
    // The bar's range before it is scaled down to what QProgressBar holds.
    std::int64_t Maximum() const { return maximum_; }

    QFrame* Panel1;
    QLabel* progressLabel;
    QProgressBar* ProgressBar;
    QPushButton* cancelButton;
    bool aborted = false;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowScaled();

    std::function<void()> build_;
    bool buildPending_ = false;
    bool building_ = false;
    std::int64_t maximum_ = 100;
    std::int64_t position_ = 0;
};
