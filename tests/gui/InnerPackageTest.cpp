// The Packaging page's inner build and archive types: the real ARJ, the stand-in RAR and ACE,
// and the questions and messages of the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "../unit/packaging/StandIns.h"
#include "MainWindowTest.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "widgets/Cp437Editor.h"
#include "widgets/FindingsList.h"

namespace fs = std::filesystem;

namespace {

// What the archiver is asked to pack: every file of the source folder, in the system's words.
#ifdef _WIN32
const char* const AllFiles = "*.*";
#else
const char* const AllFiles = "*";
#endif
const std::string TypeQuestion =
    "By changing archiver the program will forget about generated files. continue?";

class InnerPackageTest : public MainWindowTest {
protected:
    // The window on an installed machine, set up to pack `source` into <folder>/out/demo/.
    TmainForm& StartPacking(int archiver) {
        SeedInstalled(
            {{"LastArchiver", "dword:" + std::to_string(archiver)}, {"packagedFolder", out}});
        files::ForceDirectories(out);
        files::ForceDirectories(source);
        TmainForm& form = Start();
        form.SourceFolderEdit->setText(QString::fromStdString(source));
        form.targetFolderEdit->setText(QStringLiteral("demo"));
        form.innerFilesEdit->setText(QStringLiteral("cvt-dr"));
        return form;
    }
    void Write(const std::string& path, const std::string& bytes) {
        files::ForceDirectories(files::ExtractFileDir(path));
        files::WriteFileAtomically(path, bytes);
    }
    std::string ArchiverSetting(const char* archiver, const char* name) {
        TRegistry key;
        if (!key.OpenKey(std::string(SettingsKey) + "\\archivers\\" + archiver, false) ||
            !key.ValueExists(name))
            return "(missing)";
        if (key.GetDataType(name) == TRegDataType::Integer)
            return std::to_string(key.ReadInteger(name));
        return key.ReadString(name);
    }

    std::string out = folder / OsPath("out/");
    std::string source = folder / OsPath("src/");
    std::string release = folder / OsPath("out/demo/");
};

bool HasLineWith(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.find(text) != line.npos; });
}

}  // namespace

TEST_F(InnerPackageTest, TheRealArjPacksTheSourceFolderIntoVolumes) {
    if (!process::FindProgram("arj")) GTEST_SKIP() << "arj is not installed";
    std::mt19937 random(11);
    std::string noise(3 * 1024 * 1024, '\0');
    for (char& c : noise) c = char(random());
    Write(source + "big.bin", noise);
    Write(source + "README", "read me\n");
    Write(source + "setup.exe", "MZ setup");
    Write(source + "sub/notes.txt", "notes\n");
    Write(source + "sub/deeper/data.dat", std::string(4000, 'd'));

    TmainForm& form = StartPacking(0);
    EXPECT_EQ(form.compressionCombo->currentIndex(), 1);
    EXPECT_FALSE(HasLineWith(form.fileIdDizMemo->Lines(), "[xx/03]"));
    dialogs.answers = {true};
    CreateInner(form);
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Release generated 3 files. Update nfo & diz?"});
    EXPECT_TRUE(files::FileExists(release + "cvt-dr.arj"));
    EXPECT_TRUE(files::FileExists(release + "cvt-dr.a01"));
    EXPECT_TRUE(files::FileExists(release + "cvt-dr.a02"));
    EXPECT_FALSE(files::FileExists(release + "cvt-dr.a03"));
    EXPECT_EQ(form.getTag(QStringLiteral("disks"), QString()), QStringLiteral("03"));
    EXPECT_EQ(form.StatusText(), QStringLiteral("Ready..."));
    // Both descriptions are generated again with the count.
    EXPECT_TRUE(HasLineWith(form.fileIdDizMemo->Lines(), "[xx/03]"));
    EXPECT_TRUE(HasLineWith(form.nfoMemo->Lines(), "Disks ......: 03 "));

    // Every source file comes back byte for byte.
    std::string extracted = folder / "x/";
    files::ForceDirectories(extracted);
    ASSERT_TRUE(process::RunAndWait({"arj", "x", "-v", "-y", release + "cvt-dr.arj"}, extracted, "")
                    .Started());
    EXPECT_EQ(Tree(extracted), Tree(source));

    // Without recursion only the top folder is packed, into a second target; No leaves the tags.
    form.recurseCheckBox->click();
    form.targetFolderEdit->setText(QStringLiteral("flat"));
    dialogs.informations.clear();
    CreateInner(form);
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(form.getTag(QStringLiteral("disks"), QString()), QStringLiteral("03"));
    std::string flat = folder / "y/";
    files::ForceDirectories(flat);
    ASSERT_TRUE(
        process::RunAndWait({"arj", "x", "-v", "-y", out + "flat/cvt-dr.arj"}, flat, "").Started());
    std::map<std::string, std::string> top = Tree(source);
    std::erase_if(top, [](const auto& file) { return file.first.find('/') != std::string::npos; });
    EXPECT_EQ(Tree(flat), top);
}

// A run that made no volume, or failed, is an error that names its cause; nothing is offered
// for packing, and "disks" stays as it was.
TEST_F(InnerPackageTest, EachFailureOfTheArchiverNamesItsCause) {
    if (!process::FindProgram("arj")) GTEST_SKIP() << "arj is not installed";
    TmainForm& form = StartPacking(0);
    Write(source + "setup.exe", "setup");
    files::ForceDirectories(folder / "fake");
    // A RAR that says something and makes nothing.
    Write(folder / "fake/rar", "#!/bin/sh\necho 'rar 9.99'\necho 'nothing to add'\n");
    fs::permissions(folder / "fake/rar", fs::perms::owner_all);
    // A program that ran is named as the system found it, as the status line names it.
#ifdef _WIN32
    const std::string exe = ".exe";
#else
    const std::string exe;
#endif
    struct Case {
        const char* name;
        QRadioButton* archiver;
        std::string base, sourceFolder, pathFolder;
        std::vector<std::string> expected;  // the texts the message begins with, in order
        QString options;                    // the "Other options:" box
    };
    const Case cases[] = {
        {"missing-program",
         form.archiverButton("rar"),
         out,
         source,
         folder / "empty",
         {"Fatal: Process could not be started. rar.exe: program not found."}},
        {"missing-source",
         form.archiverButton("arj"),
         out,
         folder / "nosuch/",
         "",
         {"Fatal: Process could not be started. There is no folder " + folder / "nosuch/."}},
        // A work folder that does not exist: arj cannot open its temporary file.
        {"archiver-error",
         form.archiverButton("arj"),
         out,
         source,
         "",
         {"arj" + exe + " ended with exit code 6:\n", "Can't open /nonexistent/"},
         QStringLiteral("-w/nonexistent")},
        {"no-volume",
         form.archiverButton("rar"),
         out,
         source,
         folder / "fake",
         {"rar" + exe + " left no volume in " + release + ":\nrar 9.99\nnothing to add"}},
    };
    files::ForceDirectories(folder / "empty");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ArchiverPath> path;
        if (!c.pathFolder.empty()) path.emplace(c.pathFolder, folder / "log.txt");
        dialogs.answers.assign(4, true);  // a changed archiver, the release folder
        c.archiver->click();
        form.baseFolderEdit->setText(QString::fromStdString(c.base));
        form.SourceFolderEdit->setText(QString::fromStdString(c.sourceFolder));
        form.optionsEdit->setText(c.options);
        form.changeTag(QStringLiteral("disks"), QStringLiteral("kept"));
        dialogs.informations.clear();
        CreateInner(form);
        std::erase_if(dialogs.informations, [](const std::string& text) {
            return text.find("ontinue?") != std::string::npos;
        });
        ASSERT_EQ(dialogs.informations.size(), 1u);
        const std::string& said = dialogs.informations.front();
        std::size_t at = 0;
        for (const std::string& part : c.expected) {
            at = said.find(part, at);
            EXPECT_NE(at, std::string::npos) << said << "\nlacks: " << part;
        }
        EXPECT_EQ(said.rfind(c.expected.front(), 0), 0u) << said;
        EXPECT_EQ(form.getTag(QStringLiteral("disks"), QString()), QStringLiteral("kept"));
        SaveInformationBox(said, QStringLiteral("inner-failure-%1").arg(c.name));

        form.createOuterPackageButton->click();
        EXPECT_EQ(dialogs.informations.back(), "you need to create inner files first.");
        files::DeleteFile(release + "cvt-dr.arj");
    }
    EXPECT_TRUE(runner.shown.empty());
}

TEST_F(InnerPackageTest, TheStandInRarIsGivenThePagesChoices) {
    TmainForm& form = StartPacking(1);
    Write(source + "setup.exe", "setup");
    ArchiverPath path(ArchiverPath::StandIns(), folder / "log.txt");
    form.volumeSizeCombo->setCurrentIndex(2);
    form.compressionCombo->setCurrentIndex(5);
    form.optionsEdit->setText(QStringLiteral("-s -t"));
    dialogs.answers = {true};
    CreateInner(form);
    std::vector<StandInRun> runs = ReadStandInLog(folder / "log.txt");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].cwd, folder / "src");
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"a", "-r", "-y", "-v8000k", "-m5", "-s", "-t",
                                                      release + "cvt-dr.rar", AllFiles}));
#ifdef _WIN32
    // The window program has no console: the archiver gets one of its own, with this title.
    EXPECT_EQ(runs[0].title, "creating inner archives...");
#endif
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Release generated 1 files. Update nfo & diz?"});
    EXPECT_EQ(form.getTag(QStringLiteral("disks"), QString()), QStringLiteral("01"));
}

// While the archiver runs, the window paints and shows a busy cursor, and input is not taken.
TEST_F(InnerPackageTest, TheWindowTakesNoInputWhileTheArchiverRuns) {
    TmainForm& form = StartPacking(2);
    ArchiverPath path(ArchiverPath::StandIns(), folder / "log.txt");
    SetEnv("VELDRIN_STANDIN_DELAY_MS", "600");
    bool looked = false, closed = true;
    QString status;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    form.pages->setCurrentWidget(form.packageTab);
    dialogs.answers = {true};
    form.createInnerPackageButton->click();
    // Once the archiver runs, typing, a click on Create (which would start a second build) and
    // closing the window are all refused.
    WaitUntil([&] { return !form.Building() || form.StatusText().endsWith(" volumes so far"); });
    if (form.Building()) {
        looked = true;
        status = form.StatusText();
        if (QApplication::overrideCursor()) cursor = QApplication::overrideCursor()->shape();
        QTest::keyClicks(form.optionsEdit, QStringLiteral("typed"));
        QTest::mouseClick(form.createInnerPackageButton, Qt::LeftButton);
        closed = form.close();
        SaveScreen(form, QStringLiteral("main-archiver-running"));
    }
    WaitUntil([&] { return !form.Building(); });
    SetEnv("VELDRIN_STANDIN_DELAY_MS", "");
    EXPECT_TRUE(looked);
    // The stand-in is found as "ace" ("ace.exe" on Windows); the time counts on.
#ifdef _WIN32
    const QString running = QStringLiteral("Running ace.exe to create inner files... 0:0");
#else
    const QString running = QStringLiteral("Running ace to create inner files... 0:0");
#endif
    EXPECT_TRUE(status.startsWith(running)) << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral(" volumes so far"))) << status.toStdString();
    EXPECT_EQ(cursor, Qt::BusyCursor);
    EXPECT_EQ(form.optionsEdit->text(), QString());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ReadStandInLog(folder / "log.txt").size(), 1u);
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Release generated 1 files. Update nfo & diz?"});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form.StatusText(), QStringLiteral("Ready..."));
}

// Text that the real arj takes a few seconds over: words of a small vocabulary.
std::string Words(std::size_t bytes) {
    std::mt19937 random(7);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 4000; ++i) {
        std::string word(4 + random() % 6, ' ');
        for (char& c : word) c = char('a' + random() % 26);
        vocabulary.push_back(word);
    }
    std::string text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) text += vocabulary[random() % vocabulary.size()] + ' ';
    return text;
}

// Counts the window's paint events.
struct PaintCounter final : QObject {
    explicit PaintCounter(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && widget->window() == &window_) ++paints;
        return false;
    }
    QWidget& window_;
    int paints = 0;
};

// The real arj runs for a few seconds on the build's thread: the window paints, counts the time
// and the volumes, and takes no click or key but the Stop button's. Stop, the button or Escape,
// ends arj within a second and deletes its volumes; the release folder holds what it held
// before, and the outer build is not offered.
TEST_F(InnerPackageTest, StopEndsTheRealArjAndLeavesTheReleaseFolderAsItWas) {
    if (!process::FindProgram("arj")) GTEST_SKIP() << "arj is not installed";
    Write(source + "words.txt", Words(96 << 20));
    TmainForm& form = StartPacking(0);
    form.pages->setCurrentWidget(form.packageTab);
    Write(release + "notes.txt", "the user's own notes");
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "the Stop button");
        dialogs.answers = {true};  // the release folder exists: go on
        dialogs.informations.clear();
        const QString options = form.optionsEdit->text();
        form.createInnerPackageButton->click();
        PaintCounter painted(form);
        WaitUntil([&] {
            const QString status = form.StatusText();
            return !form.Building() || (status.contains(QStringLiteral(" 0:01, ")) &&
                                        !status.endsWith(" 0 volumes so far"));
        });
        ASSERT_TRUE(form.Building()) << "arj ended before it could be stopped";
        EXPECT_TRUE(form.StatusText().startsWith(
            QStringLiteral("Running arj to create inner files... 0:01, ")))
            << form.StatusText().toStdString();
        EXPECT_TRUE(form.stopArchiverButton->isVisible());
        EXPECT_GT(painted.paints, 0);
        if (!byEscape) SaveScreen(form, QStringLiteral("main-archiver-stop"));

        // Typing, a click on the outer Create and a change of page are not taken, nor a press of
        // either Create from the program's own code.
        QTest::keyClicks(form.optionsEdit, QStringLiteral("typed"));
        QTest::mouseClick(form.createOuterPackageButton, Qt::LeftButton);
        form.createInnerPackageButton->click();
        form.createOuterPackageButton->click();
        QTest::keyClick(form.pages, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(form.optionsEdit->text(), options);
        EXPECT_EQ(form.pages->currentWidget(), form.packageTab);
        EXPECT_TRUE(runner.shown.empty());

        const auto pressed = std::chrono::steady_clock::now();
        if (byEscape)
            QTest::keyClick(form.optionsEdit, Qt::Key_Escape);
        else
            QTest::mouseClick(form.stopArchiverButton, Qt::LeftButton);
        WaitUntil([&] { return !form.Building(); });
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(1));
        EXPECT_EQ(Names(release), std::vector<std::string>{"notes.txt"});
        ASSERT_EQ(dialogs.informations.size(), 2u);
        EXPECT_EQ(dialogs.informations[1].rfind("Stopped", 0), 0u) << dialogs.informations[1];
        EXPECT_FALSE(form.stopArchiverButton->isVisible());
        EXPECT_EQ(form.StatusText(), QStringLiteral("Ready..."));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    dialogs.informations.clear();
    form.createOuterPackageButton->click();
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"you need to create inner files first."});
}

// The count of changes of the current folder sees one made while a build is waited for.
TEST_F(InnerPackageTest, AChangeOfTheCurrentFolderWhileABuildRunsIsSeen) {
#ifdef _WIN32
    GTEST_SKIP() << "not counted on Windows";
#endif
    int rounds = 0;
    WaitUntil([&] { return rounds > 0; },
              [&] {
                  ++rounds;
                  std::filesystem::current_path(std::filesystem::current_path());
              });
    EXPECT_EQ(FolderChangesWhileWaiting(), 1);
    ResetFolderChanges();
}

TEST_F(InnerPackageTest, QuestionsAndMessagesOfTheBuild) {
    TmainForm& form = StartPacking(2);
    files::ForceDirectories(folder / "empty");
    ArchiverPath path(folder / "empty", folder / "log.txt");

    // An existing release folder asks; No stops before the archiver.
    files::ForceDirectories(release);
    CreateInner(form);
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Target directory \"" + release +
                                       "\" aldready exists (or cannot be created). Continue?"});
    EXPECT_FALSE(form.currentCompression()->isGenerated());

    // Neither base nor target folder: nothing is created or run.
    dialogs.informations.clear();
    form.baseFolderEdit->clear();
    form.targetFolderEdit->clear();
    CreateInner(form);
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Please enter a target folder first."});

    // A command line over 1000 characters runs nothing, and nothing is offered for packing.
    dialogs.informations.clear();
    form.targetFolderEdit->setText(QStringLiteral("long"));
    form.baseFolderEdit->setText(QString::fromStdString(out));
    form.optionsEdit->setText(QString(1000, QLatin1Char('x')));
    CreateInner(form);
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Command line too long for the archiver."});
}

// A target folder that would break out of arj's archive path (its -d1 deleted the source) is
// refused before anything is made or run, and the checks name it; so is a zips' name that
// climbs out of the release folder.
TEST_F(InnerPackageTest, HostileNamesRunAndWriteNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the first message is another; not yet looked into";
#endif
    Write(source + "README", "read me\n");
    TmainForm& form = StartPacking(0);
    form.targetFolderEdit->setText(QStringLiteral("x\"\t-d1\t\"y"));
    dialogs.answers = {true, true};
    CreateInner(form);
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_TRUE(dialogs.informations[0].starts_with(
        "The release cannot be packed: the target folder \"x\"\\t-d1\\t\"y\" holds a double quote"))
        << dialogs.informations[0];
    EXPECT_FALSE(form.currentCompression()->isGenerated());
    EXPECT_EQ(Tree(source), (std::map<std::string, std::string>{{"README", "read me\n"}}));
    EXPECT_TRUE(fs::is_empty(out));

    form.checkButton->click();
    const std::vector<TFinding>& findings = form.findingsList->Findings();
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].severity, TSeverity::Error);
    EXPECT_EQ(findings[0].place.source, TFindingSource::ReleaseFolder);

    // The outer Create refuses the names as the boxes hold them then, before it asks anything.
    form.targetFolderEdit->setText(QStringLiteral("demo"));
    dialogs.answers = {false};  // the volumes, but not the texts
    CreateInner(form);
    ASSERT_TRUE(form.currentCompression()->isGenerated());
    const std::map<std::string, std::string> made = Tree(out);
    dialogs.informations.clear();
    form.outerFilesEdit->setText(QStringLiteral("../../"));
    form.createOuterPackageButton->click();
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_TRUE(dialogs.informations[0].starts_with(
        "The release cannot be packed: the zips' name \"../../\" holds a path separator"))
        << dialogs.informations[0];
    EXPECT_EQ(Tree(out), made);
}

TEST_F(InnerPackageTest, WithoutAnArchiveTypeThereIsNoCompressor) {
    TmainForm& form = StartPacking(9);  // no archiver's number
    EXPECT_EQ(form.currentCompression(), nullptr);
    CreateInner(form);
    EXPECT_EQ(dialogs.informations, std::vector<std::string>{"you dont have a compressor!"});
    EXPECT_FALSE(files::DirectoryExists(release));
}

TEST_F(InnerPackageTest, DiskNumbersHaveTwoDigits) {
    EXPECT_EQ(TmainForm::formatDiskNumber(0), QStringLiteral("00"));
    EXPECT_EQ(TmainForm::formatDiskNumber(7), QStringLiteral("07"));
    EXPECT_EQ(TmainForm::formatDiskNumber(12), QStringLiteral("12"));
    EXPECT_EQ(TmainForm::formatDiskNumber(123), QStringLiteral("123"));
}

TEST_F(InnerPackageTest, EachArchiveTypeKeepsItsOwnChoices) {
    TmainForm& form = StartPacking(0);
    EXPECT_EQ(form.volumeSizeCombo->count(), 1);
    EXPECT_EQ(form.volumeSizeCombo->currentIndex(), 0);
    EXPECT_EQ(form.compressionCombo->currentIndex(), 1);
    form.compressionCombo->setCurrentIndex(3);
    form.optionsEdit->setText(QStringLiteral("-jm"));

    form.archiverButton("rar")->click();
    EXPECT_TRUE(dialogs.informations.empty());
    EXPECT_EQ(ArchiverSetting("arj", "otherParams"), "-jm");
    EXPECT_EQ(ArchiverSetting("arj", "volumeSize"), "0");
    EXPECT_EQ(ArchiverSetting("arj", "compressionType"), "3");
    EXPECT_EQ(Stored("LastArchiver"), "dword:1");
    EXPECT_EQ(form.volumeSizeCombo->count(), 4);
    EXPECT_EQ(form.compressionCombo->currentIndex(), 3);
    EXPECT_EQ(form.optionsEdit->text(), QString());
    form.volumeSizeCombo->setCurrentIndex(3);
    form.compressionCombo->setCurrentIndex(0);

    form.archiverButton("ace")->click();
    EXPECT_EQ(ArchiverSetting("rar", "volumeSize"), "3");
    EXPECT_EQ(ArchiverSetting("rar", "compressionType"), "0");
    EXPECT_EQ(form.compressionCombo->currentIndex(), 3);
    EXPECT_EQ(Stored("LastArchiver"), "dword:2");

    // The active type clicked again: nothing is stored or refilled.
    form.optionsEdit->setText(QStringLiteral("-d1"));
    form.archiverButton("ace")->click();
    EXPECT_EQ(ArchiverSetting("ace", "otherParams"), "(missing)");
    EXPECT_EQ(form.optionsEdit->text(), QStringLiteral("-d1"));

    form.archiverButton("arj")->click();
    EXPECT_EQ(ArchiverSetting("ace", "otherParams"), "-d1");
    EXPECT_EQ(form.optionsEdit->text(), QStringLiteral("-jm"));
    EXPECT_EQ(form.compressionCombo->currentIndex(), 3);
    form.archiverButton("rar")->click();
    EXPECT_EQ(form.volumeSizeCombo->currentIndex(), 3);
    EXPECT_EQ(form.compressionCombo->currentIndex(), 0);
}

TEST_F(InnerPackageTest, GeneratedVolumesAreForgottenOnlyWithConsent) {
    TmainForm& form = StartPacking(1);
    files::ForceDirectories(folder / "empty");
    ArchiverPath path(folder / "empty", folder / "log.txt");
    Write(release + "cvt-dr.rar", "left by an earlier run");
    dialogs.answers = {true, false};  // the folder exists: go on; the count question: No
    CreateInner(form);
    TCompression* generated = form.currentCompression();
    ASSERT_TRUE(generated && generated->isGenerated());
    EXPECT_EQ(generated->volumeCount(), 1);

    // No: the RAR button is checked again and the volumes stay usable.
    dialogs.informations.clear();
    form.archiverButton("arj")->click();
    EXPECT_EQ(dialogs.informations, std::vector<std::string>{TypeQuestion});
    EXPECT_TRUE(form.archiverButton("rar")->isChecked());
    EXPECT_FALSE(form.archiverButton("arj")->isChecked());
    EXPECT_EQ(form.currentCompression(), generated);
    EXPECT_EQ(form.lastArchiverButton(), form.archiverButton("rar"));
    EXPECT_EQ(generated->volumeFileName(0), release + "cvt-dr.rar");

    // After the preferences were confirmed the earlier button runs the handler in full: the
    // question comes twice; No twice keeps the driver, No then Yes makes a fresh RAR driver.
    runner.script = {PressOk};
    form.Preferences1->trigger();
    EXPECT_EQ(form.lastArchiverButton(), nullptr);
    dialogs.informations.clear();
    form.archiverButton("arj")->click();
    EXPECT_EQ(dialogs.informations, (std::vector<std::string>{TypeQuestion, TypeQuestion}));
    ASSERT_TRUE(form.currentCompression());
    EXPECT_TRUE(form.currentCompression()->isGenerated());
    EXPECT_EQ(form.currentCompression()->volumeFileName(0), release + "cvt-dr.rar");
    EXPECT_TRUE(form.archiverButton("rar")->isChecked());

    runner.script = {PressOk};
    form.Preferences1->trigger();
    dialogs.informations.clear();
    dialogs.answers = {false, true};
    form.archiverButton("arj")->click();
    EXPECT_EQ(dialogs.informations.size(), 2u);
    // A fresh driver knows no volumes (its address may be the old one's: compare what it holds).
    ASSERT_TRUE(form.currentCompression());
    EXPECT_STREQ(form.currentCompression()->Table().archiverName, "rar");
    EXPECT_FALSE(form.currentCompression()->isGenerated());
    EXPECT_TRUE(form.archiverButton("rar")->isChecked());
    EXPECT_EQ(form.lastArchiverButton(), form.archiverButton("rar"));

    // Yes at once: the new type replaces the driver.
    dialogs.answers = {};
    form.archiverButton("ace")->click();
    EXPECT_STREQ(form.currentCompression()->Table().archiverName, "ace");
}

// A first start whose preferences were cancelled stores nothing: the archivers' choices are kept
// for the session only.
TEST_F(InnerPackageTest, ASessionWithoutSettingsKeepsTheChoicesWithoutStoringThem) {
    runner.script = {PressCancel, PressOk};
    TmainForm& form = Start();
    ASSERT_TRUE(form.archiverButton("arj")->isChecked());
    form.compressionCombo->setCurrentIndex(4);
    form.optionsEdit->setText(QStringLiteral("-jm"));
    form.archiverButton("rar")->click();
    EXPECT_EQ(form.compressionCombo->currentIndex(), 3);
    form.archiverButton("arj")->click();
    EXPECT_EQ(form.compressionCombo->currentIndex(), 4);
    EXPECT_EQ(form.optionsEdit->text(), QStringLiteral("-jm"));
    EXPECT_FALSE(files::FileExists(hivePath));
}
