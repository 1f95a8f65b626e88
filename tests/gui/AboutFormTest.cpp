// The about dialog: its look, its history text and the ways to close it.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "GuiHarness.h"
#include "dialogs/AboutForm.h"

namespace {

// Shows a TaboutForm without a modal loop, so each test goes straight on to read its properties or
// send it input, and learns how it closed from result() and isVisible().
class AboutFormTest : public GuiTest {};

TEST_F(AboutFormTest, LayoutAndHistory) {
    TaboutForm about;
    about.show();
    SaveScreen(about, QStringLiteral("about"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Veldrin - About..."));
    EXPECT_EQ(about.size(), QSize(625, 430));
    EXPECT_EQ(about.Image1->pixmap().size(), QSize(625, 74));
    EXPECT_EQ(about.Panel1->height(), 32);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(about.NotesMemo->isReadOnly());

    // Every release from the newest to the oldest, each underlined with tildes.
    QString text = about.NotesMemo->toPlainText();
    qsizetype at = text.indexOf(QStringLiteral("Version history:"));
    ASSERT_GE(at, 0);
    // The digits follow "0.", so "23" looks for "New in release 0.23" and, on the next line, 19
    // tildes.
    for (const char* release : {"23", "22", "21", "20", "11", "10", "05", "04"}) {
        QString title = QStringLiteral("New in release 0.") + QLatin1String(release);
        qsizetype next = text.indexOf(
            title + QStringLiteral("\n") + QString(title.size(), QLatin1Char('~')), at);
        // Each search starts at the previous match, so a title out of order counts as missing. A
        // miss gives -1, which starts the next search at the last character, so the later releases
        // fail too.
        EXPECT_GT(next, at) << release;
        at = next;
    }
    for (const char* point :
         {"MM/DD/YY", "[xx/", "lower case", "search path", "beta test", "-----"})
        EXPECT_TRUE(text.contains(QLatin1String(point))) << point;
}

TEST_F(AboutFormTest, OkAltOAndAClickOnTheDialogClose) {
    TaboutForm about;
    about.show();
    about.CloseButton->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());

    // Accepted is left over from the click above and would satisfy the check below even if the key
    // did nothing.
    about.setResult(QDialog::Rejected);
    about.show();
    about.activateWindow();  // shortcuts go to the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(about.focusWidget(), Qt::Key_O, Qt::AltModifier);
    // Gives up after 100 waits of 10 ms, about a second.
    for (int i = 0; i < 100 && about.result() != QDialog::Accepted;
         ++i)  // a mnemonic clicks after a delay
        QTest::qWait(10);
    EXPECT_EQ(about.result(), QDialog::Accepted);

    about.setResult(QDialog::Rejected);
    about.show();
    // Aimed at the dialog itself, not a button: (620, 425) at its size of 625 by 430.
    QTest::mouseClick(&about, Qt::LeftButton, Qt::NoModifier,
                      QPoint(about.width() - 5, about.height() - 5));
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
