// The preferences dialog: what it shows, what OK stores, the grid's keys and row dragging, and
// the ways of leaving without storing.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "GuiHarness.h"
#include "dialogs/OptionForm.h"
#include "platform/Files.h"
#include "settings/CommaList.h"
#include "settings/RegStorage.h"
#include "widgets/QtDialogs.h"

namespace {

using Texts = std::vector<std::string>;

class OptionFormTest : public GuiTest {
protected:
    // Shows the dialog as the main window does and returns its result; `act` runs while it is up.
    int Show(const std::function<int(TOptionForm&)>& act) {
        runner.script = {[&](QDialog& d) { return act(static_cast<TOptionForm&>(d)); }};
        return RunModal(form);
    }
    void Key(int key) { QTest::keyClick(form.StringGrid, static_cast<Qt::Key>(key)); }

    TOptionForm form;
};

TEST_F(OptionFormTest, FirstShowingShowsTheDefaults) {
    Show([&](TOptionForm& f) {
        for (int page = 0; page < f.pages->count(); ++page) {
            f.pages->setCurrentIndex(page);
            SaveScreen(f, QStringLiteral("options-page-%1").arg(page + 1));
            // Nothing cut off at the dialog's fixed size. (Under Wine the offscreen platform's
            // size hints come out about a third wider than the text it draws, which fits in the
            // screenshots; the sizes are checked on Linux.)
#ifndef _WIN32
            for (QWidget* w : f.pages->currentWidget()->findChildren<QWidget*>()) {
                auto* label = qobject_cast<QLabel*>(w);
                if (!w->isVisible() || !(label || qobject_cast<QAbstractButton*>(w))) continue;
                if (label && label->wordWrap())
                    EXPECT_LE(label->heightForWidth(label->width()), label->height())
                        << label->text().toStdString();
                else
                    EXPECT_LE(w->sizeHint().width(), w->width()) << w->metaObject()->className();
            }
#endif
        }
        return PressCancel(f);
    });
    EXPECT_EQ(form.GridColumn(0), (Texts{"Release-Name", "Date", "Supplier", "Cracker", "Packager",
                                         "Protection", "OS", "Disks"}));
    EXPECT_EQ(form.GridColumn(1), (Texts{"", "", "", "", "", "serial", "Win32", ""}));
    EXPECT_EQ(form.groupEdit->text(), QStringLiteral("Corvath PC"));
    EXPECT_EQ(form.shortGroupEdit->text(), QStringLiteral("CVT"));
    EXPECT_EQ(form.cleanNFOEdit->text(), OsPathQ("clean/corvath98.nfo"));
    EXPECT_EQ(form.cleanFileIdDizEdit->text(), OsPathQ("clean/file_id.diz"));
    EXPECT_EQ(form.otherFilesEdit->text(), OsPathQ("otherfiles/tolva98.nfo"));
    EXPECT_EQ(form.packagedEdit->text(), OsPathQ("output/"));
    EXPECT_EQ(form.zipJobsSpin->text(), QStringLiteral("one per core"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Veldrin - Options"));
    EXPECT_EQ(form.size(), QSize(424, 303));
    EXPECT_FALSE(SettingsExist());
}

TEST_F(OptionFormTest, OkStoresEveryBoxAsTyped) {
    int result = Show([&](TOptionForm& f) {
        f.groupEdit->setText(QStringLiteral("Tolva"));
        f.shortGroupEdit->clear();
        f.packagedEdit->setText(QStringLiteral("C:\\out\\"));
        f.zipJobsSpin->setValue(3);
        return PressOk(f);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Stored("GroupName"), "Tolva");
    EXPECT_EQ(Stored("ShortName"), "");
    EXPECT_EQ(Stored("packagedFolder"), "C:\\out\\");
    EXPECT_EQ(Stored("cleanNFO"), OsPath("clean/corvath98.nfo"));
    EXPECT_EQ(Stored("otherFile"), OsPath("otherfiles/tolva98.nfo"));
    EXPECT_EQ(Stored("tagFields"),
              "Release-Name,Date,Supplier,Cracker,Packager,Protection,OS,Disks");
    EXPECT_EQ(Stored("tagValues"), ",,,,,serial,Win32,");
    TRegStorage store;
    ASSERT_TRUE(store.OpenSettings());
    EXPECT_EQ(store.ReadInt(setting::ZipJobs), 3);  // a number, as the outer build reads it

    // Shown again, the stored texts come back; an empty one shows its default.
    Show([&](TOptionForm& f) { return PressCancel(f); });
    EXPECT_EQ(form.groupEdit->text(), QStringLiteral("Tolva"));
    EXPECT_EQ(form.shortGroupEdit->text(), QStringLiteral("CVT"));
    EXPECT_EQ(form.zipJobsSpin->value(), 3);
}

TEST_F(OptionFormTest, TheReleaseExtrasStartOffAndAreStoredAsFlags) {
    Show([&](TOptionForm& f) {
        EXPECT_FALSE(f.sfvCheckBox->isChecked());
        EXPECT_FALSE(f.diskNumbersCheckBox->isChecked());
        f.sfvCheckBox->click();
        return PressOk(f);
    });
    EXPECT_EQ(Stored("writeSfv"), "dword:1");
    EXPECT_EQ(Stored("diskNumbers"), "dword:0");

    // Shown again, each box as stored; a tick cancelled is not stored.
    Show([&](TOptionForm& f) {
        EXPECT_TRUE(f.sfvCheckBox->isChecked());
        EXPECT_FALSE(f.diskNumbersCheckBox->isChecked());
        f.diskNumbersCheckBox->click();
        return PressCancel(f);
    });
    EXPECT_EQ(Stored("diskNumbers"), "dword:0");
    Show([&](TOptionForm& f) { return PressCancel(f); });
    EXPECT_FALSE(form.diskNumbersCheckBox->isChecked());
}

TEST_F(OptionFormTest, InsertTwiceThenOkAddsTwoEmptyNames) {
    Show([&](TOptionForm& f) {
        Key(Qt::Key_Insert);
        Key(Qt::Key_Insert);
        EXPECT_EQ(f.StringGrid->rowCount(), 10);
        return PressOk(f);
    });
    std::string stored = Stored("tagFields");
    EXPECT_EQ(stored, "Release-Name,Date,Supplier,Cracker,Packager,Protection,OS,Disks,,");
    // Read back, the trailing comma adds nothing: one empty name remains.
    Texts names = ParseCommaList(stored);
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.back(), "");
}

// The eight default tags fit the dialog's fixed size; a row added by Insert scrolls into view.
TEST_F(OptionFormTest, TheDefaultRowsFitAndInsertScrollsToTheNewRow) {
    Show([&](TOptionForm& f) {
        f.pages->setCurrentIndex(2);
        QCoreApplication::processEvents();
        QRect view = f.StringGrid->viewport()->rect();
        for (int row = 0; row < f.StringGrid->rowCount(); ++row)
            EXPECT_TRUE(view.contains(f.StringGrid->visualItemRect(f.StringGrid->item(row, 0))))
                << row;
        for (int i = 0; i < 3; ++i) Key(Qt::Key_Insert);
        QCoreApplication::processEvents();
        SaveScreen(f, QStringLiteral("options-inserted-rows"));
        int last = f.StringGrid->rowCount() - 1;
        EXPECT_TRUE(view.contains(f.StringGrid->visualItemRect(f.StringGrid->item(last, 0))));
        return PressCancel(f);
    });
}

TEST_F(OptionFormTest, DeleteRemovesTheBottomRowAndKeepsOneTag) {
    Seed({{"tagFields", "A,B"}, {"tagValues", "1,2"}});
    Show([&](TOptionForm& f) {
        f.StringGrid->setCurrentCell(0, 0);  // whichever row is selected
        Key(Qt::Key_Delete);
        EXPECT_EQ(f.GridColumn(0), Texts{"A"});
        Key(Qt::Key_Delete);
        EXPECT_EQ(f.GridColumn(0), Texts{"A"});
        return PressOk(f);
    });
    EXPECT_EQ(Stored("tagFields"), "A");
    EXPECT_EQ(Stored("tagValues"), "1");
}

TEST_F(OptionFormTest, DeleteWhileEditingACellDeletesACharacter) {
    Seed({{"tagFields", "Abc,Def"}});
    Show([&](TOptionForm& f) {
        f.StringGrid->setCurrentCell(0, 0);
        f.StringGrid->editItem(f.StringGrid->item(0, 0));
        auto* editor = f.StringGrid->viewport()->findChild<QLineEdit*>();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            editor->setCursorPosition(0);
            QTest::keyClick(editor, Qt::Key_Delete);
            QTest::keyClick(editor, Qt::Key_Insert);  // no row either
            QTest::keyClick(editor, Qt::Key_Return);  // ends the editing, not the dialog
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(f.StringGrid->rowCount(), 2);
        EXPECT_TRUE(f.isVisible());
        return PressOk(f);
    });
    EXPECT_EQ(Stored("tagFields"), "bc,Def");
}

TEST_F(OptionFormTest, ATagNameWithASpaceIsStoredQuotedAndReadBackWhole) {
    Show([&](TOptionForm& f) {
        f.StringGrid->item(0, 0)->setText(QStringLiteral("Release Name"));
        f.StringGrid->item(0, 1)->setText(QStringLiteral("Some \"Big\" Game"));
        return PressOk(f);
    });
    EXPECT_EQ(Stored("tagFields").substr(0, 16), "\"Release Name\",D");
    Show([&](TOptionForm& f) { return PressCancel(f); });
    EXPECT_EQ(form.GridColumn(0).front(), "Release Name");
    EXPECT_EQ(form.GridColumn(1).front(), "Some \"Big\" Game");
}

TEST_F(OptionFormTest, ADraggedRowOrderIsStoredOnOk) {
    Seed({{"tagFields", "A,B,C,D"}, {"tagValues", "1,2,3,4"}});
    Show([&](TOptionForm& f) {
        f.pages->setCurrentIndex(2);
        QCoreApplication::processEvents();
        // Drag the first row's handle below the third row.
        QHeaderView* handles = f.StringGrid->verticalHeader();
        QPoint from(handles->width() / 2, handles->sectionViewportPosition(0) + 9);
        QPoint to(handles->width() / 2, handles->sectionViewportPosition(2) + 15);
        QTest::mousePress(handles->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(handles->viewport(), from + (to - from) * step / 4);
        QTest::mouseRelease(handles->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        SaveScreen(f, QStringLiteral("options-dragged-row"));
        return PressOk(f);
    });
    EXPECT_EQ(Stored("tagFields"), "B,C,A,D");
    EXPECT_EQ(Stored("tagValues"), "2,3,1,4");
    // The next showing reads the stored order, not the dragged one.
    Show([&](TOptionForm& f) { return PressCancel(f); });
    EXPECT_EQ(form.GridColumn(0), (Texts{"B", "C", "A", "D"}));
}

TEST_F(OptionFormTest, CancelAndEscapeDiscardEverything) {
    Seed({{"tagFields", "A,B"}, {"GroupName", "Kept"}});
    const std::function<void(TOptionForm&)> leaves[] = {
        [](TOptionForm& f) { f.cancelButton->click(); },
        [](TOptionForm& f) { QTest::keyClick(&f, Qt::Key_Escape); },
    };
    for (const auto& leave : leaves) {
        int result = Show([&](TOptionForm& f) {
            f.groupEdit->setText(QStringLiteral("Changed"));
            f.StringGrid->verticalHeader()->moveSection(0, 1);
            Key(Qt::Key_Insert);
            leave(f);
            EXPECT_FALSE(f.isVisible());
            return f.result();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(Stored("GroupName"), "Kept");
        EXPECT_EQ(Stored("tagFields"), "A,B");
        Show([&](TOptionForm& f) { return PressCancel(f); });
        EXPECT_EQ(form.GridColumn(0), (Texts{"A", "B"}));
        EXPECT_EQ(form.groupEdit->text(), QStringLiteral("Kept"));
    }
}

// Enter in a text box confirms the dialog with what was typed.
TEST_F(OptionFormTest, EnterInATextBoxKeepsTheChange) {
    Seed({{"GroupName", "Old"}});
    int result = Show([&](TOptionForm& f) {
        f.groupEdit->setFocus();
        f.groupEdit->setText(QStringLiteral("Typed"));
        QTest::keyClick(f.groupEdit, Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
        return f.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Stored("GroupName"), "Typed");
}

// The default values are one fewer than the names: what was typed in the last row before a
// Cancel is gone when the dialog shows again, and so is not stored by the next OK.
TEST_F(OptionFormTest, CancelDiscardsWhatWasTypedInARowWithoutAStoredValue) {
    Show([&](TOptionForm& f) {
        f.StringGrid->item(7, 1)->setText(QStringLiteral("STALE"));
        return PressCancel(f);
    });
    Show([&](TOptionForm& f) {
        EXPECT_EQ(f.StringGrid->item(7, 1)->text(), QString());
        return PressOk(f);
    });
    EXPECT_EQ(Stored("tagValues"), ",,,,,serial,Win32,");
}

TEST_F(OptionFormTest, Pickers) {
    Show([&](TOptionForm& f) {
        // Base folder: a cancel puts the default into the box, whatever it held.
        f.packagedEdit->setText(QStringLiteral("/somewhere/"));
        f.packagedSpeedButton->click();
        EXPECT_EQ(f.packagedEdit->text(), OsPathQ("output/"));
        EXPECT_EQ(dialogs.titles.back(), "select base dir for packaged releases...");
        dialogs.folders = {std::string("/srv/releases")};
        f.packagedSpeedButton->click();
        EXPECT_EQ(f.packagedEdit->text(),
                  QStringLiteral("/srv/releases") + QChar::fromLatin1(files::PathDelim));

        // Files: the chosen file's path, and a cancel changes nothing.
        dialogs.openFiles = {std::string("/t/my.nfo"), std::nullopt, std::string("/t/my.diz"),
                             std::string("/t/group.nfo")};
        f.nfoSpeedButton->click();
        f.nfoSpeedButton->click();
        f.fileIdDizSpeedButton->click();
        f.otherSpeedButton->click();
        EXPECT_EQ(dialogs.titles.back(), "Select directory");
        EXPECT_EQ(f.cleanNFOEdit->text(), QStringLiteral("/t/my.nfo"));
        EXPECT_EQ(f.cleanFileIdDizEdit->text(), QStringLiteral("/t/my.diz"));
        EXPECT_EQ(f.otherFilesEdit->text(), QStringLiteral("/t/group.nfo"));
        return PressCancel(f);
    });
}

// The real file picker opens where the box's file is, with that file chosen so that Open works;
// without that folder, in the user's home.
TEST_F(OptionFormTest, FilePickersStartAtTheFileInTheBox) {
    TQtDialogs qtDialogs;
    ui::SetDialogs(&qtDialogs);
    std::string home = folder / "home";
    files::ForceDirectories(home);
    files::ForceDirectories(folder / "art");
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    SetEnv("HOME", home);
    InCurrentFolder inArt(folder / "art");  // relative names are the program's folder's
    QString program = QString::fromStdString(files::ProgramDir());
    // Without the box's folder the picker opens in the user's home: $HOME on Linux, the
    // profile folder on Windows.
#ifdef _WIN32
    const QString shownHome = QDir::homePath();
#else
    const QString shownHome = QString::fromStdString(home);
#endif
    struct {
        QString box;
        QString folder;
        QString selected;  // empty: none
    } cases[] = {
        {"clean/corvath98.nfo", program + "clean", program + "clean/corvath98.nfo"},
        {"clean\\file_id.diz", program + "clean", program + "clean/file_id.diz"},
        {QString::fromStdString(folder / "art/missing.nfo"), QString::fromStdString(folder / "art"),
         ""},
        {"/no/such/folder/my.nfo", shownHome, ""},
        {"", shownHome, ""},
    };
    for (const auto& c : cases) {
        QString shownFolder;
        QStringList selected;
        bool openEnabled = false;
        runner.onShow = [&](QDialog& d) {
            auto* picker = qobject_cast<QFileDialog*>(&d);
            if (!picker) return;
            shownFolder = picker->directory().absolutePath();
            selected = picker->selectedFiles();
            for (auto* buttons : picker->findChildren<QDialogButtonBox*>())
                if (QPushButton* open = buttons->button(QDialogButtonBox::Open))
                    openEnabled = open->isEnabled();
        };
        Show([&](TOptionForm& f) {
            f.cleanNFOEdit->setText(c.box);
            runner.script.push_back([](QDialog& picker) {
                picker.reject();
                return QDialog::Rejected;
            });
            f.nfoSpeedButton->click();
            runner.onShow = nullptr;
            return PressCancel(f);
        });
        SCOPED_TRACE(c.box.toStdString());
        EXPECT_EQ(shownFolder + "/", QDir::fromNativeSeparators(c.folder) + "/");
        EXPECT_EQ(openEnabled, !c.selected.isEmpty());
        if (!c.selected.isEmpty()) {
            EXPECT_EQ(selected, QStringList{QDir::fromNativeSeparators(c.selected)});
        }
    }
    SetEnv("HOME", savedHome);
}

TEST_F(OptionFormTest, OkOnAnUnwritableHiveShowsTheErrorAndStillCloses) {
#ifdef _WIN32
    GTEST_SKIP() << "the settings file is Linux's; Windows has its registry";
#endif
    files::WriteFileAtomically(folder / "blocker", "not a folder");
    std::string hive = folder / "blocker/registry.reg";
    SetEnv("VELDRIN_REGISTRY", hive);
    int result = Show([&](TOptionForm& f) { return PressOk(f); });
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(runner.errors.size(), 1u);
    EXPECT_FALSE(runner.errors.front().isEmpty());
}

}  // namespace
