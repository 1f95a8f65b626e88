// TaboutForm: the about dialog, with the banner, the release history, a welcome note and the
// credits. OK or a click on the dialog closes it.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TaboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TaboutForm(QWidget* parent = nullptr);

    void FormClick();

    QLabel* Image1;
    QPlainTextEdit* NotesMemo;
    QWidget* Panel1;
    QPushButton* CloseButton;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
