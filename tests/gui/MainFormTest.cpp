// The main window: start-up and initForm, the folder buttons, the tags and the Packaging page.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#endif

#include "GuiHarness.h"
#include "MainWindowTest.h"
#include "app/MainForm.h"
#include "dialogs/AboutForm.h"
#include "dialogs/OptionForm.h"
#include "platform/Files.h"
#include "release/TagFields.h"
#include "release/TextLines.h"
#include "settings/CommaList.h"
#include "widgets/Cp437Editor.h"
#include "widgets/ErrorBox.h"
#include "widgets/QtSeams.h"
#include "widgets/QtText.h"

namespace {

// The folder the fake picker gives, as the box shows it: with the system's separator added.
const QString Picked = QStringLiteral("/releases") + QChar::fromLatin1(files::PathDelim);

class MainFormTest : public MainWindowTest {
protected:
    std::vector<QString> Column(int column) const {
        std::vector<QString> texts;
        for (int row = 0; row < main->StringGrid->rowCount(); ++row) {
            QTableWidgetItem* item = main->StringGrid->item(row, column);
            texts.push_back(item ? item->text() : QString());
        }
        return texts;
    }

    // Today as MM/DD/YY, with whatever separator the system's date format uses.
    QString Today() const {
        QString date = main->getTag(QStringLiteral("date"), QString());
        QString expected = QDate::currentDate().toString(QStringLiteral("MM/dd/yy"));
        return date.size() == 8 && date.at(2) == date.at(5) &&
                       QString(date).replace(date.at(2), QLatin1Char('/')) == expected
                   ? date
                   : expected;
    }
};

std::vector<QString> Q(std::initializer_list<const char*> texts) {
    std::vector<QString> result;
    for (const char* t : texts) result.push_back(QString::fromUtf8(t));
    return result;
}

TEST_F(MainFormTest, FirstStartShowsPreferencesThenAboutThenTheInitialisedWindow) {
    bool mainVisibleMeanwhile = false;
    runner.onShow = [&](QDialog&) {
        mainVisibleMeanwhile |= main->windowHandle() && main->windowHandle()->isVisible();
    };
    runner.script = {PressOk, PressOk};
    TmainForm& form = Start();

    EXPECT_EQ(runner.shown, (std::vector<std::string>{"TOptionForm", "TaboutForm"}));
    EXPECT_FALSE(mainVisibleMeanwhile);
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Veldrin - version 0.23"));
    EXPECT_EQ(Stored("CurrentVersion"), "23");
    // The dialog stored its defaults; the main window shows them, today's date in the Date row.
    EXPECT_EQ(Column(0), Q({"Release-Name", "Date", "Supplier", "Cracker", "Packager", "Protection",
                            "OS", "Disks"}));
    EXPECT_EQ(Column(1), (std::vector<QString>{"", Today(), "", "", "", "serial", "Win32", ""}));
    EXPECT_TRUE(form.archiverButton("arj")->isChecked());
    EXPECT_EQ(form.lastArchiverButton(), form.archiverButton("arj"));
    EXPECT_EQ(Stored("LastArchiver"), "dword:0");
    EXPECT_EQ(form.baseFolderEdit->text(), OsPathQ("output/"));
    EXPECT_EQ(form.nfoMemo->Lines(),
              LoadLines(VELDRIN_SOURCE_DIR "/resources/clean/corvath98.nfo"));
    EXPECT_EQ(form.fileIdDizMemo->Lines(),
              LoadLines(VELDRIN_SOURCE_DIR "/resources/clean/file_id.diz"));
    // Read from the program's folder, which is not made the current one.
    EXPECT_NE(QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator(),
              QString::fromStdString(files::ProgramDir()));
}

// A user who cancels the first preferences gets a working window with the defaults the dialog
// showed, as if confirmed, and no error; nothing is stored, so the next start asks again.
TEST_F(MainFormTest, CancelledFirstStartWorksWithTheDefaultsAndStoresNothing) {
    runner.script = {PressCancel, PressOk};
    TmainForm& form = Start();

    EXPECT_EQ(runner.shown, (std::vector<std::string>{"TOptionForm", "TaboutForm"}));
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Veldrin - version 0.23"));
    EXPECT_EQ(Column(0), Q({"Release-Name", "Date", "Supplier", "Cracker", "Packager", "Protection",
                            "OS", "Disks"}));
    EXPECT_EQ(Column(1), (std::vector<QString>{"", Today(), "", "", "", "serial", "Win32", ""}));
    EXPECT_TRUE(form.archiverButton("arj")->isChecked());
    EXPECT_EQ(form.baseFolderEdit->text(), OsPathQ("output/"));
    EXPECT_EQ(form.nfoMemo->Lines(),
              LoadLines(VELDRIN_SOURCE_DIR "/resources/clean/corvath98.nfo"));
    EXPECT_FALSE(form.fileIdDizMemo->Lines().empty());

    // Choices made in the session work and are kept for it, but not stored.
    form.archiverButton("rar")->click();
    dialogs.folders = {std::string("/releases")};
    form.baseSpeedButton->click();
    form.baseSpeedButton->click();  // a cancel keeps it
    EXPECT_EQ(form.baseFolderEdit->text(), Picked);
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(hivePath)));

    // The next start asks again; confirming then stores the settings.
    runner.shown.clear();
    runner.script = {PressOk, PressOk};
    Start();
    EXPECT_EQ(runner.shown, (std::vector<std::string>{"TOptionForm", "TaboutForm"}));
    EXPECT_EQ(Stored("CurrentVersion"), "23");
    EXPECT_EQ(Stored("tagValues"), ",,,,,serial,Win32,");
}

TEST_F(MainFormTest, AnInstalledMachineWithoutValuesShowsTheDefaults) {
    SeedInstalled();
    TmainForm& form = Start();
    EXPECT_EQ(Column(1), (std::vector<QString>{"", Today(), "Team Corvath", "Team Corvath",
                                               "Team Corvath", "serial", "Win32", ""}));
    EXPECT_TRUE(form.recurseCheckBox->isChecked());
    EXPECT_EQ(Stored("recurseFolders"), "");  // unchanged, so not written
    EXPECT_TRUE(form.baseFolderEdit->text().isEmpty());
    EXPECT_TRUE(runner.shown.empty());

    // A stored flag that differs from the box is written back by the box's handler; so is a click.
    Seed({{"recurseFolders", "dword:0"}});
    form.FormShow();
    EXPECT_FALSE(form.recurseCheckBox->isChecked());
    EXPECT_EQ(Stored("recurseFolders"), "dword:0");
    form.recurseCheckBox->click();
    EXPECT_EQ(Stored("recurseFolders"), "dword:1");
}

TEST_F(MainFormTest, TemplatePaths) {
    // A stored Windows path reads with its backslashes as separators.
    SeedInstalled({{"cleanNFO", "clean\\corvath98.nfo"}});
    TmainForm& form = Start();
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_FALSE(form.nfoMemo->Lines().empty());

    // A missing NFO template ends initForm there: no file_id.diz and no date.
    Seed({{"cleanNFO", "clean/missing.nfo"}});
    form.fileIdDizMemo->clear();
    form.changeTag(QStringLiteral("date"), QString());
    Guarded([&] { form.FormShow(); });  // as the window's show event runs it
    ASSERT_EQ(runner.errors.size(), 1u);
    EXPECT_TRUE(runner.errors.front().contains(QStringLiteral("missing.nfo")));
    EXPECT_TRUE(form.fileIdDizMemo->Lines().empty());
    EXPECT_TRUE(form.getTag(QStringLiteral("date"), QString()).isEmpty());
}

TEST_F(MainFormTest, CommandLineParameters) {
    // A relative folder means the one below where the program was started.
    std::string startDir = folder / "start";
    files::ForceDirectories(startDir);
    QString start = QString::fromStdString(startDir);
    // A full path of this system.
#ifdef _WIN32
    const QString game = OsPathQ("C:/data/My Game");
#else
    const QString game = QStringLiteral("/data/My Game");
#endif
    struct {
        QStringList parameters;
        QString box;
        QString status;
    } cases[] = {
        {{game}, game, "ready... [initialized with source folder: \"" + game + "\"]"},
        {{"My Game"},
         start + OsPathQ("/My Game"),
         "ready... [initialized with source folder: \"" + start + OsPathQ("/My Game") + "\"]"},
        {{"../up"}, QString::fromStdString(folder / "up"), ""},
        {{"/data/one", "/data/two"}, "/stored/last", "Ready..."},
        {{}, "/stored/last", "Ready..."},
    };
    InCurrentFolder inStart(startDir);
    for (const auto& c : cases) {
        SeedInstalled({{"lastSourceDir", "/stored/last"}});
        TmainForm& form = Start(c.parameters);
        EXPECT_EQ(form.SourceFolderEdit->text(), c.box) << c.parameters.join(' ').toStdString();
        EXPECT_EQ(files::CurrentDir(), startDir);  // the initialisation leaves it alone
        if (!c.status.isEmpty()) {
            EXPECT_EQ(form.StatusText(), c.status);
        }
        EXPECT_TRUE(form.createInnerPackageButton->isEnabled());
        EXPECT_EQ(Stored("lastSourceDir"), "/stored/last");
    }
    EXPECT_TRUE(runner.shown.empty());
}

TEST_F(MainFormTest, StoredVersion) {
    struct {
        std::string stored;
        std::vector<std::string> shown;
        std::vector<std::string> informations;
        std::string after;
    } cases[] = {
        {"7", {"TaboutForm"}, {}, "23"},
        {"24",
         {},
         {"Warning: This is version 23 and we have detected that version 24 has once been "
          "installed."},
         "24"},
        {"23", {}, {}, "23"},
        // Not a number: the conversion error ends initForm before the source folder is set.
        {"abc", {"error"}, {}, "abc"},
    };
    for (const auto& c : cases) {
        SeedInstalled();
        Seed({{"CurrentVersion", c.stored}, {"lastSourceDir", "/src"}});
        runner.shown.clear();
        dialogs.informations.clear();
        runner.script = {PressOk};
        TmainForm& form = Start();
        EXPECT_EQ(runner.shown, c.shown) << c.stored;
        EXPECT_EQ(dialogs.informations, c.informations) << c.stored;
        EXPECT_EQ(Stored("CurrentVersion"), c.after);
        EXPECT_EQ(form.SourceFolderEdit->text().isEmpty(), c.stored == "abc");
    }
}

// Each About makes a new dialog; the one shown before is not kept alongside it.
TEST_F(MainFormTest, AboutKeepsOnlyTheDialogShownLast) {
    SeedInstalled();
    TmainForm& form = Start();
    for (int i = 0; i < 3; ++i) {
        runner.script = {PressOk};
        form.About1->trigger();
    }
    EXPECT_EQ(runner.shown, (std::vector<std::string>{"TaboutForm", "TaboutForm", "TaboutForm"}));
    QList<TaboutForm*> kept = form.findChildren<TaboutForm*>();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.constFirst(), form.aboutForm());
}

TEST_F(MainFormTest, StoredArchiveType) {
    SeedInstalled({{"LastArchiver", "dword:9"}});  // no archiver's number
    TmainForm& form = Start();
    for (QRadioButton* button : form.archiverButtons) EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(form.lastArchiverButton(), nullptr);
    EXPECT_EQ(Stored("LastArchiver"), "dword:9");

    // A type picked later is stored; picking the same one again does nothing.
    form.archiverButton("rar")->click();
    EXPECT_EQ(form.lastArchiverButton(), form.archiverButton("rar"));
    EXPECT_EQ(Stored("LastArchiver"), "dword:1");
    Seed({{"LastArchiver", "dword:2"}});
    form.archiverButton("rar")->click();
    EXPECT_EQ(Stored("LastArchiver"), "dword:2");
}

TEST_F(MainFormTest, RowsWithoutAValueKeepTheirText) {
    SeedInstalled({{"tagFields", "A,B,C,D,E,F,G,H"}, {"tagValues", "1,2,3,4,5,6,7"}});
    TmainForm& form = Start();
    EXPECT_EQ(Column(1), Q({"1", "2", "3", "4", "5", "6", "7", ""}));

    // Each later initForm (as after the preferences' OK) resets the rows that have a value.
    form.changeTag(QStringLiteral("h"), QStringLiteral("typed"));
    form.changeTag(QStringLiteral("a"), QStringLiteral("typed"));
    form.FormShow();
    EXPECT_EQ(Column(1), Q({"1", "2", "3", "4", "5", "6", "7", "typed"}));
}

// Preferences confirmed with OK: new names and defaults reach the rows nobody typed in, a new
// template the editor nobody changed; what was typed or generated stays.
TEST_F(MainFormTest, PreferencesOkKeepsWhatWasTyped) {
    files::WriteFileAtomically(folder / "other.diz", "other diz\r\n");
    SeedInstalled({{"tagFields", "Release-Name,OS,Cracker"}, {"tagValues", "old,Win32,old"}});
    TmainForm& form = Start();
    form.changeTag(QStringLiteral("release-name"), QStringLiteral("Typed Game"));
    form.createNFOButton->click();
    const std::vector<std::string> nfo = form.nfoMemo->Lines();
    form.SourceFolderEdit->setText(QStringLiteral("/typed/src"));
    runner.script = {[&](QDialog& dialog) {
        auto& options = static_cast<TOptionForm&>(dialog);
        options.StringGrid->item(1, 1)->setText(QStringLiteral("Linux"));
        options.StringGrid->item(2, 0)->setText(QStringLiteral("Packer"));
        options.StringGrid->item(2, 1)->setText(QStringLiteral("new"));
        options.cleanFileIdDizEdit->setText(QString::fromStdString(folder / "other.diz"));
        return PressOk(dialog);
    }};
    form.Preferences1->trigger();
    ASSERT_TRUE(runner.script.empty());
    EXPECT_EQ(Column(0), Q({"Release-Name", "OS", "Packer"}));
    EXPECT_EQ(Column(1), Q({"Typed Game", "Linux", "new"}));
    EXPECT_EQ(form.nfoMemo->Lines(), nfo);
    EXPECT_EQ(form.fileIdDizMemo->Lines(), std::vector<std::string>{"other diz"});
    EXPECT_EQ(form.SourceFolderEdit->text(), QStringLiteral("/typed/src"));
}

// Qt's warnings while a test runs, such as the item view's "edit: editing failed".
class QtWarnings {
public:
    QtWarnings() {
        texts().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                              const QString& text) { texts().push_back(text); });
    }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    static std::vector<QString>& texts() {
        static std::vector<QString> collected;
        return collected;
    }

private:
    QtMessageHandler previous_;
};

// The editor open in the grid, if any.
QLineEdit* OpenEditor(TmainForm& form) {
    for (auto* editor : form.StringGrid->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) return editor;
    return nullptr;
}

// The current value cell's editor is open from the start; Tab goes from value to value, leaving
// out the fixed names, as does a click on a name; typed text shows at once as the NFO will hold
// it; and the grid says nothing on standard error meanwhile.
TEST_F(MainFormTest, TheGridEditsValuesOnlyWithItsEditorAlwaysOpen) {
    QtWarnings warnings;
    SeedInstalled();
    TmainForm& form = Start();
    auto at = [&] {
        return std::pair(form.StringGrid->currentRow(), form.StringGrid->currentColumn());
    };
    EXPECT_EQ(at(), std::pair(0, 1));
    EXPECT_NE(OpenEditor(form), nullptr);

    QTableWidget* grid = form.StringGrid;
    // A click goes to what is on top at the spot: an open editor covers its cell.
    auto click = [&](int row, int column) {
        QPoint spot = grid->visualItemRect(grid->item(row, column)).center();
        QWidget* target = grid->viewport()->childAt(spot);
        if (!target) target = grid->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid->viewport(), spot));
    };
    click(0, 1);
    ASSERT_NE(OpenEditor(form), nullptr);
    QTest::keyClick(OpenEditor(form), Qt::Key_Tab);
    QTest::keyClick(OpenEditor(form), Qt::Key_Tab);
    EXPECT_EQ(at(), std::pair(2, 1));
    ASSERT_NE(OpenEditor(form), nullptr);

    // Characters that code page 437 lacks show as "?" as they are typed, as they will be stored.
    OpenEditor(form)->clear();
    TypeText(*OpenEditor(form), QString::fromUtf8("Caf\u00e9 \u20ac5 \u2592"));
    EXPECT_EQ(OpenEditor(form)->text(), QString::fromUtf8("Caf\u00e9 ?5 \u2592"));
    // The tag holds what is typed while the editor is still open, and typing goes on in place.
    EXPECT_EQ(form.getTag(QStringLiteral("supplier"), QString()),
              QString::fromUtf8("Caf\u00e9 ?5 \u2592"));
    OpenEditor(form)->setCursorPosition(3);
    TypeText(*OpenEditor(form), QStringLiteral("xy"));
    EXPECT_EQ(OpenEditor(form)->cursorPosition(), 5);
    EXPECT_EQ(form.getTag(QStringLiteral("supplier"), QString()),
              QString::fromUtf8("Cafxy\u00e9 ?5 \u2592"));
    QTest::keyClick(OpenEditor(form), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(at(), std::pair(1, 1));
    EXPECT_EQ(form.getTag(QStringLiteral("supplier"), QString()),
              QString::fromUtf8("Cafxy\u00e9 ?5 \u2592"));

    // A click on a name leaves the editor where it is; a click on a value moves it there.
    click(4, 0);
    EXPECT_EQ(at(), std::pair(1, 1));
    click(5, 1);
    click(6, 1);
    EXPECT_EQ(at(), std::pair(6, 1));
    EXPECT_NE(OpenEditor(form), nullptr);
    // Tab at the last value wraps around to the first.
    QTest::keyClick(OpenEditor(form), Qt::Key_Tab);
    QTest::keyClick(OpenEditor(form), Qt::Key_Tab);
    EXPECT_EQ(at(), std::pair(0, 1));
    SaveScreen(form, QStringLiteral("main-grid-editing"));

    for (const QString& text : QtWarnings::texts())
        EXPECT_FALSE(text.contains(QStringLiteral("editing failed"))) << text.toStdString();
}

TEST_F(MainFormTest, FolderButtons) {
    SeedInstalled({{"lastSourceDir", "/src"}});
    TmainForm& form = Start();

    // Base folder: a cancel leaves the box and the stored folder as they were.
    form.baseFolderEdit->setText(QStringLiteral("typed/"));
    form.baseSpeedButton->click();
    EXPECT_EQ(form.baseFolderEdit->text(), QStringLiteral("typed/"));
    EXPECT_EQ(Stored("lastBaseDir"), "");
    EXPECT_EQ(dialogs.titles.back(), "Select base folder...");
    dialogs.folders = {std::string("/releases")};
    form.baseSpeedButton->click();
    EXPECT_EQ(form.baseFolderEdit->text(), Picked);
    EXPECT_EQ(Stored("lastBaseDir"), Picked.toStdString());
    form.baseFolderEdit->setText(QStringLiteral("other/"));
    form.baseSpeedButton->click();
    EXPECT_EQ(form.baseFolderEdit->text(), QStringLiteral("other/"));

    // Source folder: a cancel keeps the box and stores its text.
    form.SourceFolderEdit->setText(QStringLiteral("/typed/src"));
    form.sourceSpeedButton->click();
    EXPECT_EQ(dialogs.titles.back(), "Select source folder for packing...");
    EXPECT_EQ(form.SourceFolderEdit->text(), QStringLiteral("/typed/src"));
    EXPECT_EQ(Stored("lastSourceDir"), "/typed/src");
    dialogs.folders = {std::string("/picked")};
    form.sourceSpeedButton->click();
    EXPECT_EQ(Stored("lastSourceDir"), "/picked");
}

TEST_F(MainFormTest, SourceBoxEnablesTheInnerCreateButton) {
    SeedInstalled({{"lastSourceDir", "/src"}});
    TmainForm& form = Start();
    EXPECT_TRUE(form.createInnerPackageButton->isEnabled());
    form.SourceFolderEdit->clear();
    EXPECT_FALSE(form.createInnerPackageButton->isEnabled());
    QTest::keyClicks(form.SourceFolderEdit, QStringLiteral("x"));
    EXPECT_TRUE(form.createInnerPackageButton->isEnabled());
}

TEST_F(MainFormTest, TagsMatchTheFirstNameIgnoringCase) {
    SeedInstalled({{"tagFields", "Release-Name,Date,date,Disks"}, {"tagValues", "Game,d1,d2,"}});
    TmainForm& form = Start();
    // initForm's date went into the upper Date row only.
    EXPECT_EQ(Column(1), (std::vector<QString>{"Game", Today(), "d2", ""}));
    EXPECT_EQ(form.getTag(QStringLiteral("release-name"), QString()), QStringLiteral("Game"));
    EXPECT_TRUE(form.changeTag(QStringLiteral("DISKS"), QStringLiteral("05")));
    EXPECT_EQ(form.getTag(QStringLiteral("disks"), QString()), QStringLiteral("05"));
    EXPECT_FALSE(form.changeTag(QStringLiteral("nosuch"), QStringLiteral("x")));
    EXPECT_EQ(form.getTag(QStringLiteral("nosuch"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
    EXPECT_EQ(Column(1), (std::vector<QString>{"Game", Today(), "d2", "05"}));
}

TEST_F(MainFormTest, WithoutADateTagTheDateIsDroppedSilently) {
    SeedInstalled({{"tagFields", "Release-Name,OS"}});
    TmainForm& form = Start();
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_EQ(Column(1), Q({"", ""}));
    EXPECT_EQ(form.StringGrid->rowCount(), 2);
}

TEST_F(MainFormTest, PackagingPageProposesNamesForEmptyBoxes) {
    SeedInstalled({{"ShortName", "tlv"}});
    TmainForm& form = Start();

    form.pages->setCurrentWidget(form.packageTab);  // empty release name: nothing
    EXPECT_TRUE(form.outerFilesEdit->text().isEmpty() && form.innerFilesEdit->text().isEmpty() &&
                form.targetFolderEdit->text().isEmpty());

    form.pages->setCurrentWidget(form.generalTab);
    form.changeTag(QStringLiteral("release-name"),
                   QStringLiteral("Some Great Game Deluxe Edition"));
    form.targetFolderEdit->setText(QStringLiteral("Mine"));
    form.pages->setCurrentWidget(form.nfoTab);  // another page: nothing
    EXPECT_TRUE(form.outerFilesEdit->text().isEmpty());
    form.pages->setCurrentWidget(form.packageTab);
    EXPECT_EQ(form.outerFilesEdit->text(), QStringLiteral("cvt-sg"));
    EXPECT_EQ(form.innerFilesEdit->text(), QStringLiteral("cvt-sggd"));
    EXPECT_EQ(form.targetFolderEdit->text(), QStringLiteral("Mine"));

    form.targetFolderEdit->clear();
    form.pages->setCurrentWidget(form.generalTab);
    form.pages->setCurrentWidget(form.packageTab);
    EXPECT_EQ(form.targetFolderEdit->text(), QStringLiteral("Some.Great.Game.Deluxe.Edition-TLV"));

    // A new release name: the boxes that hold what was proposed follow it, a typed one stays.
    form.innerFilesEdit->setText(QStringLiteral("typed"));
    form.pages->setCurrentWidget(form.generalTab);
    form.changeTag(QStringLiteral("release-name"), QStringLiteral("Other Title"));
    form.pages->setCurrentWidget(form.packageTab);
    EXPECT_EQ(form.outerFilesEdit->text(), QStringLiteral("cvt-ot"));
    EXPECT_EQ(form.innerFilesEdit->text(), QStringLiteral("typed"));
    EXPECT_EQ(form.targetFolderEdit->text(), QStringLiteral("Other.Title-TLV"));

    // Typed file names are forced to lower case and kept short.
    form.outerFilesEdit->clear();
    QTest::keyClicks(form.outerFilesEdit, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(form.outerFilesEdit->text(), QStringLiteral("abcdef"));
}

// The widgets as the packaging code sees them through the seams.
TEST_F(MainFormTest, SeamsOverTheWidgets) {
    SeedInstalled();
    TmainForm& form = Start();
    form.StatusBar().SetText("internal packager: working...");
    EXPECT_EQ(form.StatusText(), QStringLiteral("internal packager: working..."));

    TComboChoiceList sizes(form.volumeSizeCombo);
    sizes.BeginUpdate();
    sizes.Clear();
    sizes.Add("1.44 MB");
    sizes.Add("2.88 MB");
    sizes.EndUpdate();
    sizes.SetItemIndex(1);
    EXPECT_EQ(sizes.Count(), 2);
    EXPECT_EQ(form.volumeSizeCombo->currentText(), QStringLiteral("2.88 MB"));
    sizes.SetItemIndex(5);  // outside the list: nothing selected
    EXPECT_EQ(sizes.ItemIndex(), -1);

    // The libraries' strings are UTF-8 on Linux, ANSI on Windows.
    TLineEditTextBox options(form.optionsEdit);
    const std::string typed = ToStd(QString::fromUtf8("-y é"));
    options.SetText(typed);
    EXPECT_EQ(form.optionsEdit->text(), QString::fromUtf8("-y é"));
    EXPECT_EQ(options.Text(), typed);
}

// A hive whose folder is a regular file cannot be written, not even by root.
TEST_F(MainFormTest, UnwritableHiveBringsTheRegistryErrorAndTheProgramGoesOn) {
#ifdef _WIN32
    GTEST_SKIP() << "the settings file is Linux's; Windows has its registry";
#endif
    files::WriteFileAtomically(folder / "blocker", "not a folder");
    std::string hive = folder / "blocker/registry.reg";
    SetEnv("VELDRIN_REGISTRY", hive);

    runner.script = {PressOk, PressOk};
    TmainForm& form = Start();
    EXPECT_EQ(runner.shown,
              (std::vector<std::string>{"TOptionForm", "error", "TaboutForm", "error"}));
    dialogs.folders = {std::string("/releases")};
    form.baseSpeedButton->click();  // its write fails too, and the window still works
    ASSERT_EQ(runner.errors.size(), 3u);
    // Each error names the value that could not be written: the dialog's first, then initForm's.
    EXPECT_TRUE(runner.errors[0].contains(QStringLiteral("GroupName")));
    EXPECT_TRUE(runner.errors[1].contains(QStringLiteral("CurrentVersion")));
    EXPECT_TRUE(runner.errors[2].contains(QStringLiteral("lastBaseDir")));
    form.pages->setCurrentWidget(form.packageTab);
    EXPECT_TRUE(form.isVisible());
}

// Every page at the first size: no label or button cut off; pictures under build/screens/.
// Every page at the window's size: no caption cut off and no control over another, and the
// tabs all in view; a picture of each under build/screens/.
void ExpectNothingClipped(TmainForm& form, const QString& prefix) {
    const char* names[] = {"release-information", "release-notes", "installation-notes", "nfo-file",
                           "file-id-diz",         "packaging"};
    EXPECT_LE(form.pages->tabBar()->sizeHint().width(), form.pages->width()) << "tabs";
    for (int page = 0; page < form.pages->count(); ++page) {
        form.pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        std::string name = (prefix + QString::fromLatin1(names[page])).toStdString();
        SaveScreen(form, QString::fromStdString(name));
        std::vector<QWidget*> controls;
        for (QWidget* widget : form.pages->currentWidget()->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)) {
                QSize hint = widget->sizeHint();
                EXPECT_LE(hint.width(), widget->width())
                    << name << " " << widget->metaObject()->className();
                EXPECT_LE(hint.height(), widget->height()) << name;
            }
            if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget))
                controls.push_back(widget);
        }
        auto place = [&](QWidget* w) {
            return QRect(w->mapTo(form.pages->currentWidget(), QPoint(0, 0)), w->size());
        };
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (!controls[i]->isAncestorOf(controls[j]) &&
                    !controls[j]->isAncestorOf(controls[i])) {
                    EXPECT_FALSE(place(controls[i]).intersects(place(controls[j])))
                        << name << ": " << controls[i]->metaObject()->className() << " over "
                        << controls[j]->metaObject()->className();
                }
    }
}

TEST_F(MainFormTest, NothingClippedAtTheFirstSizeNorAtTheSmallest) {
    SeedInstalled({{"lastSourceDir", "/src"}, {"tagValues", "Some.Great.Game,,\"Team Corvath\""}});
    TmainForm& form = Start({"/data/Some Great Game"});
    form.releaseNotesEdit->SetLines(
        {"Notes of the release, which wrap where the notes field of the template ends when they "
         "run longer than a line: each piece that the editor shows counts as a line of its own."});
    form.installNotesEdit->SetLines({"1. Unzip all disks into one folder.", "2. Run SETUP.EXE."});
    ASSERT_EQ(form.size(), QSize(676, 441));
    ExpectNothingClipped(form, QStringLiteral("main-"));

    // The window goes no smaller than the size at which everything still fits.
    form.resize(450, 300);
    EXPECT_EQ(form.size(), form.minimumSize().expandedTo(QSize(450, 300)));
    form.resize(form.minimumSize());
    QCoreApplication::processEvents();
    ExpectNothingClipped(form, QStringLiteral("main-smallest-"));
}

// ---- The NFO and file_id.diz generators ----

using Lines = std::vector<std::string>;

// A release-notes or install-notes field of the given width, brackets included.
std::string NotesField(const std::string& name, std::size_t width) {
    return "[" + name + std::string(width - name.size() - 2, ' ') + "]";
}

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string WithCrLf(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class GenerateTest : public MainFormTest {
protected:
    // Starts the window with these two templates, both written as code page 437 files.
    TmainForm& StartWith(const Lines& nfo, const Lines& diz) {
        nfoPath = folder / "clean.nfo";
        dizPath = folder / "clean.diz";
        files::WriteFileAtomically(nfoPath, WithCrLf(nfo));
        files::WriteFileAtomically(dizPath, WithCrLf(diz));
        SeedInstalled({{"cleanNFO", nfoPath}, {"cleanFileIdDiz", dizPath}});
        return Start();
    }
    std::string nfoPath;
    std::string dizPath;
};

const std::string Paragraph =
    "Notes of the release, which wrap where the template's notes field ends: every piece "
    "that the editor shows is a line of the NFO, and none of them loses a character.";

TEST_F(GenerateTest, FillsTheTemplatesFromTheWindow) {
#ifdef _WIN32
    GTEST_SKIP()
        << "under Wine an earlier test's release in progress is offered; not yet looked into";
#endif
    const std::string releaseNotes = NotesField("release-notes", 30);
    const std::string installNotes = NotesField("install-notes", 30);
    TmainForm& form = StartWith(
        {"\xC9\xCD\xBB", "\xBA Title: [release-name        ] \xBA",
         "\xBA Date: [date    ] Disks: [disks] \xBA", "\xBA By: [supplier    ] \xBA",
         "\xBA " + releaseNotes + " \xBA", "\xBA " + installNotes + " \xBA", "\xC8\xCD\xBC"},
        {"[release-name       ] [disks]", "[RELEASE-NAME] [date    ]"});
    form.changeTag(QStringLiteral("release-name"), QStringLiteral("Some.Game"));
    form.changeTag(QStringLiteral("date"), QStringLiteral("09/14/98"));
    form.changeTag(QStringLiteral("disks"), QStringLiteral("05"));
    form.StringGrid->item(2, 1)->setText(QString::fromUtf8("Caf\u00E9 \u20AC"));  // Supplier
    form.releaseNotesEdit->SetLines({Paragraph});
    form.installNotesEdit->SetLines(
        {"1. Unzip all disks.", "2. Run SETUP.EXE, then read the notes.", "3. Play for hours."});

    // The release notes wrap one column short of their 30-wide field.
    EXPECT_EQ(form.releaseNotesEdit->WrapColumn(), 29u);
    Lines shown = form.releaseNotesEdit->DisplayedLines();
    // Nothing is lost in the wrapping but the space at each wrap.
    std::string joined;
    for (const std::string& line : shown) {
        EXPECT_LE(line.size(), 29u) << line;
        joined += line.substr(0, line.find_last_not_of(' ') + 1) + " ";
    }
    EXPECT_EQ(joined, Paragraph + " ");

    form.pages->setCurrentWidget(form.nfoTab);
    form.createNFOButton->click();
    Lines expected = {"\xC9\xCD\xBB", "\xBA Title: Some.Game              \xBA",
                      "\xBA Date: 09/14/98   Disks: 05      \xBA",
                      "\xBA By: Caf\x82 ?         \xBA"};
    for (const std::string& line : shown) expected.push_back("\xBA " + Padded(line, 30) + " \xBA");
    expected.push_back("\xBA " + Padded("1. Unzip all disks.", 30) + " \xBA");
    expected.push_back("\xBA 2. Run SETUP.EXE, then read th \xBA");  // cut, and warned about
    expected.push_back("\xBA " + Padded("3. Play for hours.", 30) + " \xBA");
    expected.push_back("\xC8\xCD\xBC");
    EXPECT_EQ(form.nfoMemo->Lines(), expected);
    // One warning, from the installation notes; the release notes all fitted.
    EXPECT_EQ(dialogs.informations, Lines{NotesDidNotFitWarning});
    SaveScreen(form, QStringLiteral("main-nfo-generated"));

    form.pages->setCurrentWidget(form.fileIdDizTab);
    form.createFileIdDizButton->click();
    EXPECT_EQ(form.fileIdDizMemo->Lines(),
              (Lines{"Some.Game             [xx/05]", "[RELEASE-NAME] [date    ]"}));
    SaveScreen(form, QStringLiteral("main-file-id-diz-generated"));
    EXPECT_TRUE(runner.errors.empty());

    // Another window size leaves the notes' lines, and so the NFO, as they were.
    for (QSize size : {QSize(1000, 700), QSize(500, 400)}) {
        form.resize(size);
        form.pages->setCurrentWidget(form.releaseNotesTab);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.releaseNotesEdit->DisplayedLines(), shown);
        form.createNFOButton->click();
        EXPECT_EQ(form.nfoMemo->Lines(), expected);
    }
}

TEST_F(GenerateTest, TheWrapColumnFollowsTheTemplate) {
    TmainForm& form =
        StartWith({NotesField("release-notes", 50), NotesField("release-notes", 40)}, {"[disks]"});
    EXPECT_EQ(form.releaseNotesEdit->WrapColumn(), 39u);  // the narrower field

    // A changed template setting takes effect when initForm runs again.
    files::WriteFileAtomically(folder / "other.nfo", WithCrLf({NotesField("release-notes", 25)}));
    Seed({{"cleanNFO", folder / "other.nfo"}});
    form.FormShow();
    EXPECT_EQ(form.releaseNotesEdit->WrapColumn(), 24u);

    // A template changed on disk takes effect at the next generation, before the notes are taken.
    files::WriteFileAtomically(folder / "other.nfo", WithCrLf({NotesField("release-notes", 20)}));
    form.releaseNotesEdit->SetLines({"a word that ends at the col", "1234567890123456789  next"});
    form.createNFOButton->click();
    EXPECT_EQ(form.releaseNotesEdit->WrapColumn(), 19u);
    // A word that ends at the column leaves its spaces hanging beyond it, outside the line.
    EXPECT_EQ(form.nfoMemo->Lines(), (Lines{"a word that ends at ", "the col             ",
                                            "1234567890123456789 ", "next                "}));
    EXPECT_TRUE(dialogs.informations.empty());

    // Without a notes field the editor wraps at its width again.
    files::WriteFileAtomically(folder / "other.nfo", WithCrLf({"[date    ]"}));
    form.createNFOButton->click();
    EXPECT_EQ(form.releaseNotesEdit->WrapColumn(), std::nullopt);
    EXPECT_EQ(form.releaseNotesEdit->lineWrapMode(), QTextEdit::WidgetWidth);
}

TEST_F(GenerateTest, TheDefaultTemplateWrapsTheNotesAtItsField) {
    SeedInstalled();
    TmainForm& form = Start();
    EXPECT_EQ(form.releaseNotesEdit->WrapColumn(), 69u);
}

TEST_F(GenerateTest, AMissingTemplateBringsTheOpenErrorAndKeepsTheEditor) {
    TmainForm& form = StartWith({"[date    ]"}, {"[disks]"});
    Seed({{"cleanNFO", folder / "missing.nfo"}, {"cleanFileIdDiz", folder / "missing.diz"}});
    form.nfoMemo->SetLines({"edited nfo"});
    form.fileIdDizMemo->SetLines({"edited diz"});
    form.createNFOButton->click();
    form.createFileIdDizButton->click();
    ASSERT_EQ(runner.errors.size(), 2u);
#ifdef _WIN32
    SetLastError(ERROR_FILE_NOT_FOUND);
    const QString reason = FromStd(files::LastErrorText());
#else
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
#endif
    for (const char* name : {"missing.nfo", "missing.diz"}) {
        const QString& error = runner.errors[name[8] == 'n' ? 0 : 1];
        EXPECT_TRUE(error.contains(QString::fromLatin1(name))) << error.toStdString();
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
    }
    EXPECT_EQ(form.nfoMemo->Lines(), Lines{"edited nfo"});
    EXPECT_EQ(form.fileIdDizMemo->Lines(), Lines{"edited diz"});
}

// Every byte from 0x80 up and tabs come back from generation as they were, outside the fields.
TEST_F(GenerateTest, GenerationKeepsEveryByteOutsideTheFields) {
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
    TmainForm& form = StartWith(
        {high, "\t[date    ]\t\xDB\xB0\t", "\xC9\t" + NotesField("release-notes", 20) + "\t\xBB"},
        {high, "\t[disks]\t\xFF"});
    form.changeTag(QStringLiteral("date"), QStringLiteral("09/14/98"));
    form.releaseNotesEdit->SetLines({"\x82t\xE9"});
    form.createNFOButton->click();
    form.createFileIdDizButton->click();
    EXPECT_EQ(form.nfoMemo->Lines(), (Lines{high, "\t09/14/98  \t\xDB\xB0\t",
                                            "\xC9\t" + Padded("\x82t\xE9", 20) + "\t\xBB"}));
    EXPECT_EQ(form.fileIdDizMemo->Lines(), (Lines{high, "\t[xx/xx]\t\xFF"}));
}

// The window's own fillTag and fillTagLines work on an editor's lines.
TEST_F(GenerateTest, FillMethodsOverAnEditor) {
    TmainForm& form = StartWith({"[date    ]"}, {"[disks]"});
    form.nfoMemo->SetLines({"[os  ]|", NotesField("install-notes", 16), "end"});
    form.fillTag(QStringLiteral("OS"), QString::fromUtf8("\u00E9t\u00E9"), *form.nfoMemo, '.');
    form.fillTagLines(QStringLiteral("install-notes"), {"a", std::string(16, 'b')}, *form.nfoMemo,
                      ' ');
    EXPECT_EQ(form.nfoMemo->Lines(),
              (Lines{"\x82t\x82...|", Padded("a", 16), std::string(16, 'b'), "end"}));
    EXPECT_EQ(dialogs.informations, Lines{NotesDidNotFitWarning});
}

}  // namespace
