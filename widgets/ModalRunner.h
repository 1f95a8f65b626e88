// How modal dialogs are run. The program runs them with exec(); tests install a runner that
// shows the real dialog, acts on it from a script and returns its result without blocking.
#pragma once

class QDialog;

class TModalRunner {
public:
    virtual ~TModalRunner() = default;
    virtual int Run(QDialog& dialog) = 0;  // the dialog's result
};

int RunModal(QDialog& dialog);
void SetModalRunner(TModalRunner* runner);  // nullptr restores exec()
