// The release checks in the main window: the "Check" action and button, the findings list that
// takes the user to each place, and the question the outer build's "&Create" asks first.
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "GuiHarness.h"
#include "app/MainForm.h"
#include "dialogs/OptionForm.h"
#include "platform/Files.h"
#include "widgets/Cp437Editor.h"
#include "widgets/FindingsList.h"
#include "widgets/QtDialogs.h"

namespace {

using Lines = std::vector<std::string>;

std::string WithCrLf(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class ChecksTest : public GuiTest {
protected:
    // The window over these two templates, both generated into their editors.
    TmainForm& Start(const Lines& nfo, const Lines& diz) {
        files::WriteFileAtomically(folder / "clean.nfo", WithCrLf(nfo));
        files::WriteFileAtomically(folder / "clean.diz", WithCrLf(diz));
        Seed({{"CurrentVersion", "23"},
              {"cleanNFO", folder / "clean.nfo"},
              {"cleanFileIdDiz", folder / "clean.diz"},
              {"packagedFolder", folder.Path()},
              {"tagValues", "Some.Game,,,,,,,05"}});
        main = std::make_unique<TmainForm>(QStringList{});
        main->SetOptionForm(&options);
        main->show();
        QCoreApplication::processEvents();
        return *main;
    }
    void Generate() {
        main->createNFOButton->click();
        main->createFileIdDizButton->click();
    }
    // The finding of that source, as the list shows it.
    int FindingOf(TFindingSource source) const {
        const std::vector<TFinding>& findings = main->findingsList->Findings();
        for (std::size_t i = 0; i < findings.size(); ++i)
            if (findings[i].place.source == source) return static_cast<int>(i);
        return -1;
    }
    // A click on the finding's row of the list.
    void Click(int index) {
        QTreeWidget* list = main->findingsList->List;
        list->scrollToItem(list->topLevelItem(index));
        QRect row = list->visualItemRect(list->topLevelItem(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCoreApplication::processEvents();
    }

    TOptionForm options;
    std::unique_ptr<TmainForm> main;
};

const Lines NfoTemplate = {
    "Title: [release-name        ]  Disks: [disks]", "By   : [supplier  ]  [relese-name  ]",
    "  [release-notes                 ]", "  [install-notes                 ]"};
const Lines DizTemplate = {"[release-name       ] [disks]"};

// A letter code page 437 lacks that reaches the checks: the libraries' strings are ANSI on
// Windows, where a Cyrillic letter would arrive as "?" already.
#ifdef _WIN32
constexpr char16_t Unprintable = u'\u2030';
#else
constexpr char16_t Unprintable = u'\u0416';
#endif

TEST_F(ChecksTest, ChoosingAFindingPutsTheCursorAtItsPlace) {
    TmainForm& form = Start(NfoTemplate, DizTemplate);
    // Typing puts "?" in at once; these stand for text that came in otherwise, as the stored tag
    // values do.
    form.StringGrid->item(2, 1)->setText(QString::fromUtf8("Caf\u00E9 \u20AC"));  // Supplier
    form.releaseNotesEdit->setPlainText(QString::fromUtf8(
        "Prices start at five euros and the deluxe box sells for 40 \u20AC in the shops."));
    form.installNotesEdit->setPlainText(QStringLiteral("1. Unzip.\n2. Run setup.\n3. Play ") +
                                        QChar(Unprintable) + QStringLiteral(" for hours."));
    Generate();
    Lines diz = form.fileIdDizMemo->Lines();
    diz.push_back(std::string(46, '\xDC'));
    form.fileIdDizMemo->SetLines(diz);

    form.pages->setCurrentWidget(form.packageTab);
    form.checkButton->click();
    ASSERT_TRUE(form.findingsDock->isVisible());
    ASSERT_EQ(form.findingsList->List->topLevelItemCount(), 5);
    EXPECT_EQ(form.findingsList->Summary->text(),
              QStringLiteral("5 errors, 0 warnings. Choose one to go to its place."));
    form.resize(860, 600);  // room for every finding in the picture
    SaveScreen(form, QStringLiteral("main-findings"));

    // Each editor's cursor lands on the character or the column the finding names.
    struct Expected {
        TFindingSource source;
        QWidget* tab;
        TCp437Editor* editor;
        int block;
        QChar at;
    };
    const Expected cases[] = {
        {TFindingSource::ReleaseNotes, form.releaseNotesTab, form.releaseNotesEdit, 0,
         QChar(0x20AC)},
        {TFindingSource::InstallNotes, form.installNotesTab, form.installNotesEdit, 2,
         QChar(Unprintable)},
        {TFindingSource::Nfo, form.nfoTab, form.nfoMemo, 1, QLatin1Char('[')},
        {TFindingSource::FileIdDiz, form.fileIdDizTab, form.fileIdDizMemo, 1, QChar(0x2584)},
    };
    for (const Expected& expected : cases) {
        int index = FindingOf(expected.source);
        ASSERT_GE(index, 0) << int(expected.source);
        Click(index);
        EXPECT_EQ(form.pages->currentWidget(), expected.tab);
        QTextCursor cursor = expected.editor->textCursor();
        EXPECT_EQ(cursor.blockNumber(), expected.block);
        EXPECT_EQ(expected.editor->document()->characterAt(cursor.position()), expected.at);
        EXPECT_EQ(form.findingsList->List->currentItem(),
                  form.findingsList->List->topLevelItem(index));
    }
    // The release notes' place counts the lines as the editor shows them: the euro sign is on a
    // wrapped piece of the one paragraph.
    const TFinding& notes =
        form.findingsList
            ->Findings()[static_cast<std::size_t>(FindingOf(TFindingSource::ReleaseNotes))];
    EXPECT_GE(notes.place.line, 2u);
    // The file_id.diz line: its 46th column.
    EXPECT_EQ(form.fileIdDizMemo->textCursor().positionInBlock(), 45);

    // A tag's finding selects its row of the grid.
    Click(FindingOf(TFindingSource::Tags));
    EXPECT_EQ(form.pages->currentWidget(), form.generalTab);
    EXPECT_EQ(form.StringGrid->currentRow(), 2);
    EXPECT_EQ(form.StringGrid->currentColumn(), 1);
    auto* editor = form.StringGrid->viewport()->findChild<QLineEdit*>();  // the value, to mend
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(runner.errors.empty());
}

TEST_F(ChecksTest, TheEditMenuChecksToo) {
    TmainForm& form = Start(NfoTemplate, DizTemplate);
    form.Check1->trigger();  // the template, never generated: its fields are all still there
    EXPECT_TRUE(form.findingsDock->isVisible());
    EXPECT_GT(form.findingsList->List->topLevelItemCount(), 0);

    Generate();
    form.Check1->trigger();
    EXPECT_EQ(form.findingsList->List->topLevelItemCount(), 1);  // the typo
    files::WriteFileAtomically(folder / "clean.nfo", WithCrLf({"Title: [release-name        ]"}));
    Generate();
    form.Check1->trigger();
    EXPECT_EQ(form.findingsList->List->topLevelItemCount(), 0);
    EXPECT_EQ(form.findingsList->Summary->text(),
              QStringLiteral("The checks found nothing to mend."));
}

// What the NFO generator warns of, the checks name: an installation notes line cut by its field.
TEST_F(ChecksTest, ANotesLineCutByItsFieldIsAFinding) {
    TmainForm& form = Start(NfoTemplate, DizTemplate);
    TypeText(*form.installNotesEdit, QStringLiteral("This line is longer than its NFO field."));
    Generate();
    EXPECT_EQ(dialogs.informations,
              Lines{"Warning, some lines did not fit in the nfo. Characters might have been "
                    "omitted."});
    form.Check1->trigger();
    const int index = FindingOf(TFindingSource::InstallNotes);
    ASSERT_GE(index, 0);
    EXPECT_EQ(form.findingsList->Findings()[std::size_t(index)].severity, TSeverity::Error);
    SaveScreen(form, QStringLiteral("checks-notes-cut"));
}

// Answers the message box the outer build's question brings, recording its default button.
class QuestionRunner final : public TModalRunner {
public:
    int Run(QDialog& dialog) override {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) return QDialog::Rejected;
        texts.push_back(box->text());
        defaults.push_back(box->standardButton(box->defaultButton()));
        return answer;
    }
    int answer = QMessageBox::No;
    std::vector<QString> texts;
    std::vector<QMessageBox::StandardButton> defaults;
};

TEST_F(ChecksTest, CreateAsksWhetherToPackAnErrorWithNoAsTheDefault) {
    TmainForm& form = Start(NfoTemplate, DizTemplate);
    Generate();  // the typo in the NFO template is an error

    form.pages->setCurrentWidget(form.packageTab);
    EXPECT_FALSE(form.ChecksAllowPacking());
    EXPECT_EQ(dialogs.informations,
              Lines{"The release checks found 1 error in this release. Pack it anyway?"});
    EXPECT_TRUE(form.findingsDock->isVisible());

    // The real question box: No is its default button, and only Yes packs.
    TQtDialogs qtDialogs;
    QuestionRunner questions;
    ui::SetDialogs(&qtDialogs);
    SetModalRunner(&questions);
    EXPECT_FALSE(form.ChecksAllowPacking());
    questions.answer = QMessageBox::Yes;
    EXPECT_TRUE(form.ChecksAllowPacking());
    EXPECT_EQ(questions.defaults, (std::vector{QMessageBox::No, QMessageBox::No}));
    EXPECT_EQ(questions.texts.front(),
              QStringLiteral("The release checks found 1 error in this release. Pack it anyway?"));

    // Without an error nothing is asked.
    files::WriteFileAtomically(folder / "clean.nfo", WithCrLf({"Title: [release-name        ]"}));
    Generate();
    EXPECT_TRUE(form.ChecksAllowPacking());
    EXPECT_EQ(questions.texts.size(), 2u);
    SetModalRunner(&runner);
    ui::SetDialogs(&dialogs);
}

}  // namespace
