// The main window as a desktop program: a folder dropped on it, the last folders in drop-downs,
// F1 for the user guide, Ctrl+Q to quit, the labels' keys, and a layout that keeps its size.
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "GuiHarness.h"
#include "MainWindowTest.h"
#include "app/FolderHabits.h"
#include "dialogs/OptionForm.h"
#include "packaging/Archivers.h"
#include "platform/Files.h"
#include "settings/CommaList.h"
#include "widgets/Cp437Editor.h"

namespace {

using Lines = std::vector<std::string>;

class DesktopHabitsTest : public MainWindowTest {
protected:
    TmainForm& StartOnPackaging() {
        SeedInstalled({{"tagValues", "Some.Game,,,,,,,05"}});
        TmainForm& form = Start();
        form.pages->setCurrentWidget(form.packageTab);
        QApplication::setActiveWindow(&form);
        QCoreApplication::processEvents();
        return form;
    }
    // Drags `urls` onto `widget` of the window and drops them there; whether the window took
    // them for a folder.
    bool Drop(const QList<QUrl>& urls, QWidget* widget = nullptr) {
        widget = widget ? widget : main.get();
        const QString before = main->SourceFolderEdit->text();
        QMimeData data;
        data.setUrls(urls);
        QPoint at = widget->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(widget, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(widget, &drop);
        return drop.isAccepted() && drop.dropAction() == Qt::LinkAction &&
               main->SourceFolderEdit->text() != before;
    }
    static QStringList MenuTexts(QMenu* menu) {
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        return texts;
    }
    std::string Folder(const std::string& name) {
        std::string path = folder / name;
        files::ForceDirectories(path);
        return path;
    }
};

TEST_F(DesktopHabitsTest, AFolderDroppedOnTheWindowBecomesTheSourceFolder) {
    TmainForm& form = StartOnPackaging();
    std::string release = Folder("My Release");
    files::WriteFileAtomically(folder / "notes.txt", "");

    // A file, or a folder that is not local, is refused: the box keeps its text.
    form.SourceFolderEdit->setText(QStringLiteral("kept"));
    EXPECT_FALSE(Drop({QUrl::fromLocalFile(QString::fromStdString(folder / "notes.txt"))}));
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/folder/"))}));
    EXPECT_EQ(form.SourceFolderEdit->text(), QStringLiteral("kept"));

    // Of several items the first folder counts, on any page of the window, dropped on an editor
    // or a box just as well; the editor takes in no text for it.
    form.pages->setCurrentWidget(form.nfoTab);
    QWidget* editor = form.nfoMemo->viewport();
    const Lines nfo = form.nfoMemo->Lines();
    EXPECT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(folder / "notes.txt")),
                      QUrl::fromLocalFile(QString::fromStdString(release))},
                     editor));
    EXPECT_EQ(form.SourceFolderEdit->text(), QString::fromStdString(release));
    EXPECT_EQ(form.nfoMemo->Lines(), nfo);
    EXPECT_TRUE(form.createInnerPackageButton->isEnabled());
    EXPECT_EQ(Stored("lastSourceDir"), release);
    EXPECT_EQ(ParseCommaList(Stored("recentSourceFolders")), std::vector<std::string>{release});
    EXPECT_TRUE(runner.errors.empty());
}

TEST_F(DesktopHabitsTest, TheLastFoldersDropDownNewestFirst) {
    TmainForm& form = StartOnPackaging();
    QMenu* sources = form.sourceSpeedButton->menu();
    QMenu* bases = form.baseSpeedButton->menu();
    ASSERT_TRUE(sources && bases);
    EXPECT_EQ(MenuTexts(sources), QStringList{QStringLiteral("No folders yet")});

    // Ten folders picked with the button: the last eight, newest first, the one picked again
    // moved to the top rather than listed twice.
    std::vector<std::string> picked;
    for (int i = 0; i < 10; ++i) picked.push_back(Folder("source " + std::to_string(i)));
    picked.push_back(picked[5]);
    for (const std::string& path : picked) {
        dialogs.folders.push_back(path);
        form.sourceSpeedButton->click();
    }
    QStringList expected;
    for (int i : {5, 9, 8, 7, 6, 4, 3, 2})
        expected << QString::fromStdString(picked[std::size_t(i)]);
    EXPECT_EQ(MenuTexts(sources), expected);

    // A folder typed into the box counts once the user leaves it; a text that names no folder
    // does not.
    form.SourceFolderEdit->setText(QString::fromStdString(Folder("typed")));
    emit form.SourceFolderEdit->editingFinished();
    form.SourceFolderEdit->setText(QStringLiteral("/no/such/folder"));
    emit form.SourceFolderEdit->editingFinished();
    EXPECT_EQ(MenuTexts(sources).first(), QString::fromStdString(folder / "typed"));
    EXPECT_FALSE(MenuTexts(sources).contains(QStringLiteral("/no/such/folder")));

    // Choosing one puts it into the box; the base folder has a list of its own.
    sources->actions().at(2)->trigger();
    EXPECT_EQ(form.SourceFolderEdit->text(), expected.at(1));
    dialogs.folders.push_back(Folder("base"));
    form.baseSpeedButton->click();
    EXPECT_EQ(MenuTexts(bases), QStringList{QString::fromStdString(folder / "base/")});
    form.baseFolderEdit->clear();
    bases->actions().at(0)->trigger();
    EXPECT_EQ(form.baseFolderEdit->text(), QString::fromStdString(folder / "base/"));
    EXPECT_TRUE(runner.errors.empty());
}

TEST_F(DesktopHabitsTest, F1ShowsTheUserGuideAndTheLabelsTakeTheKeyboardToTheirBoxes) {
    TmainForm& form = StartOnPackaging();
    QTest::keyClick(&form, Qt::Key_F1);
    auto* guide = form.findChild<QDialog*>(QStringLiteral("userGuide"));
    ASSERT_TRUE(guide);
    EXPECT_TRUE(guide->isVisible());
    QString text = guide->findChild<QTextBrowser*>()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Veldrin user guide"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ctrl+Q")));
    SaveScreen(*guide, QStringLiteral("user-guide"));
    // The steps name the window's tabs in bold, as the tabs read.
    QFile source(QStringLiteral(":/user-guide.md"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QStringList tabs;
    for (int i = 0; i < form.pages->count(); ++i) tabs << form.pages->tabText(i).remove('&');
    const QString markdown = QString::fromUtf8(source.readAll());
    for (const QRegularExpressionMatch& bold :
         QRegularExpression(QStringLiteral("\\*\\*([^*]+)\\*\\*")).globalMatch(markdown))
        EXPECT_TRUE(tabs.contains(bold.captured(1), Qt::CaseInsensitive))
            << bold.captured(1).toStdString() << " is not a tab: " << tabs.join(", ").toStdString();
    // It names every archiver the window offers.
    for (const TArchiverTable& table : Archivers) {
        const QString name = QString::fromLatin1(table.buttonText).section(' ', 0, 0);
        EXPECT_TRUE(markdown.contains(name)) << name.toStdString();
    }
    QTest::keyClick(&form, Qt::Key_F1);  // once open, it is raised rather than opened again
    EXPECT_EQ(form.findChildren<QDialog*>(QStringLiteral("userGuide")).size(), 1);
    guide->close();

    struct {
        char key;
        QWidget* box;
    } labels[] = {
        {'s', form.SourceFolderEdit}, {'n', form.innerFilesEdit}, {'t', form.targetFolderEdit},
        {'l', form.outerFilesEdit},   {'b', form.baseFolderEdit}, {'v', form.volumeSizeCombo},
        {'p', form.compressionCombo}, {'o', form.optionsEdit},
    };
    QApplication::setActiveWindow(&form);
    for (const auto& label : labels) {
        SCOPED_TRACE(label.key);
        QTest::keyClick(&form, Qt::Key(Qt::Key_A + (label.key - 'a')), Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), label.box);
    }
    QTest::keyClick(&form, Qt::Key_K, Qt::AltModifier);  // Check, with the click's animation
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.findingsDock->isVisible(); }, 2000));
    EXPECT_EQ(form.VerifyRelease1->text(), QStringLiteral("&Verify release..."));
}

TEST_F(DesktopHabitsTest, CtrlQQuits) {
    TmainForm& form = StartOnPackaging();
    QTimer::singleShot(0, &form, [&form] {
        QApplication::setActiveWindow(&form);
        QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // not quit: the test fails
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(DesktopHabitsTest, TheLayoutKeepsItsSize) {
    TmainForm& form = StartOnPackaging();
    QSize before = form.size();
    form.checkButton->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.findingsDock->isVisible());
    EXPECT_EQ(form.size(), before) << "the first Check resized the window";
    SaveScreen(form, QStringLiteral("main-packaging-checked"));

    // A long tag value is edited inside the value column, which ends at the grid's edge.
    form.pages->setCurrentWidget(form.generalTab);
    QCoreApplication::processEvents();
    form.StringGrid->setCurrentCell(2, 1);
    QCoreApplication::processEvents();
    QLineEdit* editor = nullptr;
    for (auto* open : form.StringGrid->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
    ASSERT_TRUE(editor);
    TypeText(*editor, QString(120, QLatin1Char('x')));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->text(), QString(120, QLatin1Char('x')));
    EXPECT_EQ(editor->geometry(), form.StringGrid->visualRect(form.StringGrid->currentIndex()));
    SaveScreen(form, QStringLiteral("main-grid-long-value"));
}

TEST_F(DesktopHabitsTest, TheRegistrationPageNamesTheFileManager) {
    EXPECT_EQ(options.registerButton->text(), QStringLiteral("Register with the file manager"));
    EXPECT_EQ(options.unregisterButton->text(), QStringLiteral("Unregister from the file manager"));
}

}  // namespace
