/*
 * Builds a fixed-size about dialog with a banner on top, read-only text from a resource in the
 * middle and an OK button below. The button and a mouse press that reaches the dialog itself both
 * end in the same accept, so there is one way out with one result.
 */
#include "dialogs/AboutForm.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "widgets/Fonts.h"

TaboutForm::TaboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setFont(FormFont());
    setWindowTitle(QStringLiteral("Veldrin - About..."));

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
    // The label keeps the banner's own size, so the text below takes up the height that is left.
    Image1->setFixedSize(Image1->pixmap().size());

    NotesMemo = new QPlainTextEdit(this);
    NotesMemo->setReadOnly(true);
    NotesMemo->setFont(Cp437Font());
    NotesMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    NotesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFile text(QStringLiteral(":/about.txt"));
    if (text.open(QIODevice::ReadOnly)) NotesMemo->setPlainText(QString::fromUtf8(text.readAll()));

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(32);
    CloseButton = new QPushButton(QStringLiteral("&OK"), Panel1);
    CloseButton->setDefault(true);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(CloseButton, 0, Qt::AlignCenter);
    connect(CloseButton, &QPushButton::clicked, this, &TaboutForm::FormClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image1);
    layout->addWidget(NotesMemo, 1);
    layout->addWidget(Panel1);

    setFixedSize(625, 430);
    // The size is fixed just before this, so rect() already gives the final centre.
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TaboutForm::FormClick() { accept(); }

void TaboutForm::mousePressEvent(QMouseEvent* event) {
    // The banner label ignores presses, so a click on it arrives here too.
    QDialog::mousePressEvent(event);
    FormClick();
}
