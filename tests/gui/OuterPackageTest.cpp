// The Packaging page's outer build in the progress dialog: the real ARJ volumes zipped, unpacked
// again and compared with the source; the dialog's texts, its button and Escape during a zip;
// the refusals and the error box.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <random>

#include "../unit/packaging/StandIns.h"
#include "../unit/zip/ZipCheck.h"
#include "MainWindowTest.h"
#include "packaging/OuterBuild.h"
#include "packaging/Sfv.h"
#include "platform/Process.h"
#include "platform/ProgramHome.h"
#include "release/TextLines.h"
#include "widgets/Cp437Editor.h"
#include "zip/Crc32FileStream.h"
#include "zip/LittleEndian.h"
#include "zip/ZipReader.h"
#include "zip/ZipTest.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Entries(const std::string& zipPath) {
    TZipReader reader;
    reader.SetZipName(zipPath);
    reader.OpenArchive();
    std::vector<std::string> names;
    for (int i = 0; i < reader.EntryCount(); ++i) names.push_back(reader.Entry(i).FullName());
    return names;
}

// A zip's bytes with the modification times of its entries (local and central headers) zeroed:
// the files a release's zips hold are written anew by every build.
std::string WithoutTimes(std::string zip) {
    auto* bytes = reinterpret_cast<unsigned char*>(zip.data());
    const std::size_t end = zip.rfind("PK\x05\x06");
    if (end == std::string::npos || end + 22 > zip.size()) return zip;
    std::size_t central = le::Get32(bytes + end + 16);
    for (int i = le::Get16(bytes + end + 10); i > 0 && central + 46 <= zip.size(); --i) {
        const std::size_t local = le::Get32(bytes + central + 42);
        zip.replace(central + 12, 4, 4, '\0');
        if (local + 30 <= zip.size()) zip.replace(local + 10, 4, 4, '\0');
        central += 46 + le::Get16(bytes + central + 28) + le::Get16(bytes + central + 30) +
                   le::Get16(bytes + central + 32);
    }
    return zip;
}

std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

class OuterPackageTest : public MainWindowTest {
protected:
    // The window on an installed machine, set up to pack `source` into <folder>/out/demo/.
    TmainForm& StartPacking(int archiver, std::map<std::string, std::string> settings = {}) {
        settings.emplace("LastArchiver", "dword:" + std::to_string(archiver));
        settings.emplace("packagedFolder", out);
        SeedInstalled(settings);
        files::ForceDirectories(out);
        files::ForceDirectories(source);
        TmainForm& form = Start();
        FillPackagingBoxes(form);
        return form;
    }
    void FillPackagingBoxes(TmainForm& form) {
        form.SourceFolderEdit->setText(QString::fromStdString(source));
        form.targetFolderEdit->setText(QStringLiteral("demo"));
        form.innerFilesEdit->setText(QStringLiteral("cvt-dr"));
        form.outerFilesEdit->setText(QStringLiteral("cvt-dr"));
    }
    void Write(const std::string& path, const std::string& bytes) {
        files::ForceDirectories(files::ExtractFileDir(path));
        files::WriteFileAtomically(path, bytes);
    }
    // Inner build with the stand-in RAR in volumes of `volumeKiB` KiB, "disks" set.
    void InnerWithStandIn(TmainForm& form, std::size_t bytes, int volumeKiB = 4) {
        Write(source + "setup.exe", Noise(bytes, 5));
        ArchiverPath path(ArchiverPath::StandIns(), folder / "log.txt");
        form.optionsEdit->setText(QStringLiteral("-v%1k").arg(volumeKiB));
        dialogs.answers = {true};
        CreateInner(form);
        dialogs.informations.clear();
    }
    void EscapeDuringTheFirstZip(int zipJobs);
    // Presses "&Create" with Yes to the checks' question, should they ask it.
    void CreateOuter(TmainForm& form) {
        dialogs.answers = {true};
        form.createOuterPackageButton->click();
        std::erase_if(dialogs.informations, [](const std::string& text) {
            return text.find("Pack it anyway?") != std::string::npos;
        });
    }

    std::string out = folder / OsPath("out/");
    std::string source = folder / OsPath("src/");
    std::string release = folder / OsPath("out/demo/");
};

}  // namespace

TEST_F(OuterPackageTest, TheRealArjVolumesAreZippedAndComeBackByteForByte) {
    if (!process::FindProgram("arj")) GTEST_SKIP() << "arj is not installed";
    Write(source + "big.bin", Noise(3 * 1024 * 1024, 11));
    Write(source + "README", "read me\n");
    Write(source + "sub/notes.txt", "notes\n");
    TmainForm& form = StartPacking(0);
    dialogs.answers = {true};
    CreateInner(form);
    ASSERT_EQ(form.currentCompression()->volumeCount(), 3);
    const std::string nfo = JoinCrLf(form.nfoMemo->Lines());
    const std::string diz = JoinCrLf(form.fileIdDizMemo->Lines());

    runner.onShow = [](QDialog& dialog) { SaveScreen(dialog, QStringLiteral("progress-done")); };
    runner.script = {[this](QDialog& dialog) {
        auto& progress = static_cast<TprogressForm&>(dialog);
        EXPECT_EQ(progress.progressLabel->text(),
                  QString::fromStdString("done. 3 zips in " + release + "."));
        EXPECT_EQ(progress.cancelButton->text(), QStringLiteral("&OK"));
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Progress"));
        EXPECT_EQ(progress.ProgressBar->maximum(), 300);
        EXPECT_EQ(progress.ProgressBar->value(), 300);
        return PressOk(dialog);
    }};
    CreateOuter(form);
    EXPECT_TRUE(runner.script.empty());
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_EQ(form.StatusText(), QStringLiteral("Ready..."));

    // Nothing but the zips is left, each sound and holding its volume and both texts.
    EXPECT_EQ(Names(release),
              (std::vector<std::string>{"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip"}));
    const char* volumes[] = {"cvt-dr.arj", "cvt-dr.a01", "cvt-dr.a02"};
    std::string unpacked = folder / "unzipped/";
    files::ForceDirectories(unpacked);
    for (int i = 0; i < 3; ++i) {
        const std::string zip = release + "cvt-dr0" + std::to_string(i + 1) + ".zip";
        EXPECT_EQ(Entries(zip),
                  (std::vector<std::string>{volumes[i], "corvath98.nfo", "file_id.diz"}));
        EXPECT_EQ(std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()), 0) << zip;
        EXPECT_EQ(TestZipArchive(zip, "corvath98.nfo").keptEntry, nfo);
        EXPECT_EQ(TestZipArchive(zip, "file_id.diz").keptEntry, diz);
        EXPECT_EQ(std::system(("unzip -oq '" + zip + "' -d '" + unpacked + "'").c_str()), 0);
    }
    std::string extracted = folder / "x/";
    files::ForceDirectories(extracted);
    ASSERT_TRUE(
        process::RunAndWait({"arj", "x", "-v", "-y", unpacked + "cvt-dr.arj"}, extracted, "")
            .Started());
    EXPECT_EQ(Tree(extracted), Tree(source));
}

// Two releases in one session: the second gets names and a folder of its own, and the first one's
// zips stay as they were, byte for byte. Naming the first folder again asks, with No as the
// default, and names what is there.
TEST_F(OuterPackageTest, ASecondReleaseLeavesTheFirstAsItWas) {
    if (!process::FindProgram("arj")) GTEST_SKIP() << "arj is not installed";
    Write(source + "game.bin", Noise(200 * 1024, 3));
    SeedInstalled({{"LastArchiver", "dword:0"}, {"packagedFolder", out}});
    files::ForceDirectories(out);
    TmainForm& form = Start();
    form.SourceFolderEdit->setText(QString::fromStdString(source));
    auto pack = [&](const QString& name) {
        form.pages->setCurrentWidget(form.generalTab);
        form.changeTag(QStringLiteral("release-name"), name);
        form.pages->setCurrentWidget(form.packageTab);
        dialogs.answers = {true};  // the count question
        CreateInner(form);
        runner.script = {PressOk};
        CreateOuter(form);
    };
    pack(QStringLiteral("First Game"));
    const std::string first = out + "First.Game-CVT/";
    const std::map<std::string, std::string> zips = Tree(first);
    ASSERT_EQ(Names(first), std::vector<std::string>{"cvt-fg01.zip"});

    pack(QStringLiteral("Second Game"));
    EXPECT_EQ(form.targetFolderEdit->text(), QStringLiteral("Second.Game-CVT"));
    EXPECT_EQ(Names(out + "Second.Game-CVT/"), std::vector<std::string>{"cvt-sg01.zip"});
    EXPECT_TRUE(Tree(first) == zips);  // byte for byte
    EXPECT_TRUE(dialogs.defaultNo.empty());

    form.targetFolderEdit->setText(QStringLiteral("First.Game-CVT"));
    dialogs.informations.clear();
    dialogs.answers.clear();
    CreateInner(form);  // No
    ASSERT_EQ(dialogs.defaultNo.size(), 1u);
    EXPECT_EQ(dialogs.defaultNo[0], "Target directory \"" + first +
                                        "\" already holds 1 zip (cvt-fg01.zip). The archiver and "
                                        "the outer build write over files of the same names. "
                                        "Continue?");
    EXPECT_EQ(dialogs.informations, dialogs.defaultNo);
    EXPECT_TRUE(Tree(first) == zips);  // byte for byte
    SaveMessageBox(QStringLiteral("inner-folder-holds-a-release"),
                   [&](ui::IDialogs& shown) { shown.QuestionDefaultNo(dialogs.defaultNo[0]); });
}

// Closing the window keeps the release in progress: the next start offers it back, No forgets
// it, and once it is packed it is not offered again.
TEST_F(OuterPackageTest, TheReleaseInProgressComesBackUntilItIsPacked) {
    TmainForm& first = StartPacking(1);
    first.changeTag(QStringLiteral("release-name"), QStringLiteral("Kept Game"));
    TypeText(*first.releaseNotesEdit, QStringLiteral("typed notes"));
    first.close();
    const std::string question =
        "Continue the release \"Kept Game\" that was not packed when the program last closed?";
    auto restart = [&](std::deque<bool> answers) -> TmainForm& {
        main.reset();
        dialogs.informations.clear();
        dialogs.answers = std::move(answers);
        return Start();
    };

    restart({false});  // No
    EXPECT_EQ(dialogs.informations, std::vector<std::string>{question});
    EXPECT_EQ(main->getTag(QStringLiteral("release-name"), {}), QString());
    restart({});
    EXPECT_TRUE(dialogs.informations.empty());

    main->changeTag(QStringLiteral("release-name"), QStringLiteral("Kept Game"));
    TypeText(*main->releaseNotesEdit, QStringLiteral("typed notes"));
    FillPackagingBoxes(*main);
    main->close();
    TmainForm& form = restart({true});
    EXPECT_EQ(dialogs.informations, std::vector<std::string>{question});
    SaveMessageBox(QStringLiteral("main-continue-release"),
                   [&](ui::IDialogs& shown) { shown.Question(question); });
    EXPECT_EQ(form.getTag(QStringLiteral("release-name"), {}), QStringLiteral("Kept Game"));
    EXPECT_EQ(form.releaseNotesEdit->Lines(), std::vector<std::string>{"typed notes"});
    EXPECT_EQ(form.targetFolderEdit->text(), QStringLiteral("demo"));
    EXPECT_EQ(form.SourceFolderEdit->text(), QString::fromStdString(source));

    InnerWithStandIn(form, 3 * 4096);
    runner.script = {PressOk};
    CreateOuter(form);
    ASSERT_EQ(Names(release).size(), 3u);
    form.close();
    restart({});
    EXPECT_TRUE(dialogs.informations.empty());
}

// veldrin-cli pack, from the same settings, source and tags, makes the window's zips byte for
// byte but for the entries' times (the volumes and texts are written anew by each run).
TEST_F(OuterPackageTest, TheCommandLineMakesTheWindowsZips) {
    const char* cli = std::getenv("VELDRIN_CLI");
    if (!cli) GTEST_SKIP() << "VELDRIN_CLI is not set";
    TmainForm& form = StartPacking(1, {{"writeSfv", "dword:0"}});
    form.changeTag(QStringLiteral("release-name"), QStringLiteral("Same Game"));
    InnerWithStandIn(form, 3 * 4096);
    runner.script = {PressOk};
    CreateOuter(form);
    const std::vector<std::string> zips = Names(release);
    ASSERT_EQ(zips, (std::vector<std::string>{"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip"}));

    const std::string base = folder / OsPath("cli/");
    files::ForceDirectories(base);
    ArchiverPath path(ArchiverPath::StandIns(), folder / "log.txt");
    const process::TRunResult run = process::RunAndWait(
        {cli,         "pack",    "--source", source,   "--archiver", "rar",
         "--options", "-v4k",    "--base",   base,     "--target",   "demo",
         "--inner",   "cvt-dr",  "--outer",  "cvt-dr", "--tag",      "release-name=Same Game",
         "--yes",     "--force", "-q"},
        folder.Path(), "", {}, process::TOutput::Captured);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string cliRelease = base + OsPath("demo/");
    ASSERT_EQ(Names(cliRelease), zips);
    for (const std::string& zip : zips) {
        const std::string made = files::ReadFileBytes(cliRelease + zip);
        EXPECT_EQ(made.size(), files::ReadFileBytes(release + zip).size()) << zip;
        EXPECT_TRUE(WithoutTimes(made) == WithoutTimes(files::ReadFileBytes(release + zip))) << zip;
    }
}

// The 7-Zip button through the whole road with the real 7-Zip: four volumes of 1440 KB, the
// count in the texts, four zips, and the source back from the unzipped volumes.
TEST_F(OuterPackageTest, TheReal7ZipVolumesAreZippedAndComeBackByteForByte) {
    const std::optional<std::string> sevenZip =
        process::FindProgram("7zz") ? process::FindProgram("7zz") : process::FindProgram("7z");
    if (!sevenZip) GTEST_SKIP() << "7-Zip is not installed";
    Write(source + "big.bin", Noise(5'000'000, 31));
    Write(source + "sub/notes.txt", "notes\n");
    TmainForm& form = StartPacking(0);
    QRadioButton* button = form.archiverButton("7z");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("7-Zip (free, any volume size)"));
    button->click();
    EXPECT_EQ(Stored("LastArchiver"), "dword:3");
    EXPECT_EQ(form.volumeSizeCombo->currentText(), QStringLiteral("1440kb"));
    EXPECT_EQ(form.compressionCombo->currentText(), QStringLiteral("normal compression (default)"));
    dialogs.answers = {true};
    CreateInner(form);
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Release generated 4 files. Update nfo & diz?"});
    dialogs.informations.clear();
    ASSERT_EQ(form.currentCompression()->volumeCount(), 4);
    EXPECT_EQ(form.getTag(QStringLiteral("disks"), QString()), QStringLiteral("04"));
    const std::string nfo = JoinCrLf(form.nfoMemo->Lines());
    const std::string diz = JoinCrLf(form.fileIdDizMemo->Lines());
    EXPECT_NE(diz.find("[xx/04]"), std::string::npos);

    runner.script = {[](QDialog& dialog) { return PressOk(dialog); }};
    CreateOuter(form);
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_EQ(Names(release), (std::vector<std::string>{"cvt-dr01.zip", "cvt-dr02.zip",
                                                        "cvt-dr03.zip", "cvt-dr04.zip"}));
    std::string unpacked = folder / "unzipped/";
    files::ForceDirectories(unpacked);
    for (int disk = 1; disk <= 4; ++disk) {
        const std::string zip = release + "cvt-dr0" + std::to_string(disk) + ".zip";
        EXPECT_EQ(Entries(zip), (std::vector<std::string>{"cvt-dr.7z.00" + std::to_string(disk),
                                                          "corvath98.nfo", "file_id.diz"}));
        EXPECT_EQ(std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()), 0) << zip;
        EXPECT_EQ(TestZipArchive(zip, "file_id.diz").keptEntry, diz);
        EXPECT_EQ(TestZipArchive(zip, "corvath98.nfo").keptEntry, nfo);
        EXPECT_EQ(std::system(("unzip -oq '" + zip + "' -d '" + unpacked + "'").c_str()), 0);
    }
    std::string extracted = folder / "x/";
    files::ForceDirectories(extracted);
    const process::TRunResult x = process::RunAndWait(
        {*sevenZip, "x", "-y", "-o" + extracted, unpacked + "cvt-dr.7z.001"}, unpacked, "");
    ASSERT_TRUE(x.Started());
    EXPECT_EQ(x.exitCode, 0);
    EXPECT_EQ(Tree(extracted), Tree(source));
}

// Started in an unrelated folder, the window's whole road (checks, inner and outer build) reads
// the relative settings against the program's folder: the release goes below its "output/", the
// templates and the additional file are its copies. The current folder neither changes nor gets
// anything written into it.
TEST_F(OuterPackageTest, RelativeSettingsAreTheProgramsFolderWhereverTheWindowStarts) {
    if (!process::FindProgram("arj")) GTEST_SKIP() << "arj is not installed";
    const std::string home = files::ProgramHomeDir();
    const std::string target = "cwd-" + std::to_string(TempFolder::Pid());
    const std::string landed = home + "output/" + target + "/";
    struct Remove {
        std::string folder;
        ~Remove() { fs::remove_all(folder); }
    } remove{landed};
    const std::string elsewhere = folder / "elsewhere";
    files::ForceDirectories(elsewhere);
    InCurrentFolder inElsewhere(elsewhere);
    Write(source + "README", "read me\n");
    TmainForm& form = StartPacking(0, {{"packagedFolder", "output/"},
                                       {"cleanNFO", "clean/corvath98.nfo"},
                                       {"cleanFileIdDiz", "clean\\file_id.diz"},
                                       {"otherFile", "otherfiles/tolva98.nfo"}});
    form.targetFolderEdit->setText(QString::fromStdString(target));
    EXPECT_EQ(form.nfoMemo->Lines(), LoadLines(home + "clean/corvath98.nfo"));
    form.checkButton->click();
    dialogs.answers = {true};
    CreateInner(form);
    ASSERT_EQ(form.currentCompression()->volumeCount(), 1);
    runner.script = {PressOk};
    CreateOuter(form);
    EXPECT_TRUE(runner.errors.empty());

    EXPECT_EQ(Names(landed), std::vector<std::string>{"cvt-dr01.zip"});
    EXPECT_EQ(
        Entries(landed + "cvt-dr01.zip"),
        (std::vector<std::string>{"cvt-dr.arj", "corvath98.nfo", "file_id.diz", "tolva98.nfo"}));
    EXPECT_EQ(TestZipArchive(landed + "cvt-dr01.zip", "tolva98.nfo").keptEntry,
              files::ReadFileBytes(home + "otherfiles/tolva98.nfo"));
    EXPECT_EQ(files::CurrentDir(), elsewhere);
    EXPECT_TRUE(Names(elsewhere).empty());
}

#ifdef _WIN32
// A whole release through the window on Windows, with the console stand-in ARJ (tests/wine): its
// volumes zipped with both texts, and the zips handed to the Linux readers.
TEST_F(OuterPackageTest, TheConsoleArjStandInsVolumesAreZipped) {
    Write(source + "big.bin", Noise(3 * 1024 * 1024, 11));
    Write(source + "README", "read me\n");
    TmainForm& form = StartPacking(0);
    const std::string consoleArchivers =
        files::FullPath(files::ProgramDir() + "..\\console-archivers\\");
    ArchiverPath path(consoleArchivers, folder / "log.txt");
    dialogs.answers = {true};
    CreateInner(form);
    ASSERT_EQ(form.currentCompression()->volumeCount(), 3);
    EXPECT_EQ(ReadStandInLog(folder / "log.txt").size(), 1u);
    const char* volumes[] = {"cvt-dr.arj", "cvt-dr.a01", "cvt-dr.a02"};
    std::vector<std::string> volumeBytes;
    for (const char* volume : volumes)
        volumeBytes.push_back(files::ReadFileBytes(release + volume));
    const std::string nfo = JoinCrLf(form.nfoMemo->Lines());
    const std::string diz = JoinCrLf(form.fileIdDizMemo->Lines());

    runner.onShow = [](QDialog& dialog) { SaveScreen(dialog, QStringLiteral("progress-done")); };
    runner.script = {PressOk};
    CreateOuter(form);
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_EQ(Names(release),
              (std::vector<std::string>{"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip"}));
    for (int i = 0; i < 3; ++i) {
        const std::string zip = release + "cvt-dr0" + std::to_string(i + 1) + ".zip";
        EXPECT_TRUE(ziptest::ReadersAccept(
            zip, {{volumes[i], volumeBytes[i]}, {"corvath98.nfo", nfo}, {"file_id.diz", diz}}));
    }
}
#endif

TEST_F(OuterPackageTest, TheExtrasTickedInThePreferencesDriveTheBuild) {
    TmainForm& form = StartPacking(1);
    EXPECT_TRUE(form.fileIdDizNote->isHidden());
    runner.script = {[](QDialog& dialog) {
        auto& options = static_cast<TOptionForm&>(dialog);
        options.sfvCheckBox->setChecked(true);
        options.diskNumbersCheckBox->setChecked(true);
        return PressOk(dialog);
    }};
    form.Preferences1->trigger();
    ASSERT_TRUE(runner.script.empty());
    EXPECT_EQ(Stored("writeSfv"), "dword:1");
    EXPECT_EQ(Stored("diskNumbers"), "dword:1");
    // The file_id.diz page says that its text is not what the zips get.
    form.pages->setCurrentWidget(form.fileIdDizTab);
    EXPECT_TRUE(form.fileIdDizNote->isVisible());
    SaveScreen(form, QStringLiteral("main-diz-per-disk"));
    FillPackagingBoxes(form);
    InnerWithStandIn(form, 3 * 4096);
    ASSERT_EQ(form.currentCompression()->volumeCount(), 3);
    const std::string nfo = JoinCrLf(form.nfoMemo->Lines());

    runner.script = {[](QDialog& dialog) { return PressOk(dialog); }};
    CreateOuter(form);
    EXPECT_TRUE(runner.errors.empty());
    EXPECT_EQ(Names(release), (std::vector<std::string>{"cvt-dr.sfv", "cvt-dr01.zip",
                                                        "cvt-dr02.zip", "cvt-dr03.zip"}));
    std::vector<TSfvLine> crcs;
    for (int disk = 1; disk <= 3; ++disk) {
        const std::string zip = "cvt-dr0" + std::to_string(disk) + ".zip";
        crcs.push_back({zip, Crc32OfFile(release + zip)});
        const std::string diz = TestZipArchive(release + zip, "file_id.diz").keptEntry.value_or("");
        EXPECT_NE(diz.find("[0" + std::to_string(disk) + "/03]"), std::string::npos) << diz;
        EXPECT_EQ(TestZipArchive(release + zip, "corvath98.nfo").keptEntry, nfo);
    }
    EXPECT_EQ(ParseSfv(files::ReadFileBytes(release + "cvt-dr.sfv")).lines, crcs);
}

// Presses during the first zip, as soon as the dialog handles its events while the build runs,
// with the preference of `zipJobs` zips at a time.
void OuterPackageTest::EscapeDuringTheFirstZip(int zipJobs) {
    TmainForm& form = StartPacking(1, {{"zipJobs", "dword:" + std::to_string(zipJobs)}});
    // Three volumes of 4 MiB of noise: the first zip takes a while.
    InnerWithStandIn(form, 3 * 4096 * 1024, 4096);
    ASSERT_EQ(form.currentCompression()->volumeCount(), 3);

    bool zipWritten = true, pressed = false;
    runner.whileBuilding = [&] {
        if (std::exchange(pressed, true)) return;
        // Inside the first zip: both presses are taken, neither closes the dialog.
        QTest::mouseClick(progress.cancelButton, Qt::LeftButton);
        QTest::keyClick(progress.cancelButton, Qt::Key_Escape);
        EXPECT_TRUE(progress.aborted);
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("aborting..."));
        EXPECT_TRUE(progress.isVisible());
        zipWritten = files::FileExists(release + "cvt-dr01.zip");
        SaveScreen(progress, QStringLiteral("progress-aborting"));
    };
    runner.script = {[this](QDialog& dialog) {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(progress.progressLabel->text(),
                  QString::fromStdString("aborted after 1 zip of 3; 2 volumes left in " + release +
                                         ". press OK to continue."));
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Progress"));
        SaveScreen(progress, QStringLiteral("progress-aborted"));
        EXPECT_EQ(progress.cancelButton->text(), QStringLiteral("&OK"));
        // Escape now is the button, and closes the dialog.
        QTest::keyClick(progress.cancelButton, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    }};
    CreateOuter(form);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(zipWritten) << "the press was handled only after the zip";
    EXPECT_EQ(Names(release),
              (std::vector<std::string>{"cvt-dr.r00", "cvt-dr.r01", "cvt-dr01.zip"}));

    // The next showing starts again with its first texts, and runs the build again: it carries
    // on from the first volume left, and says "done." once every volume has its zip.
    runner.script = {[this](QDialog& dialog) {
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Progress"));
        EXPECT_EQ(progress.progressLabel->text(),
                  QString::fromStdString("done. 3 zips in " + release + "."));
        EXPECT_EQ(progress.Maximum(), 200);
        return PressOk(dialog);
    }};
    std::vector<QString> titles;
    runner.onShow = nullptr;
    runner.whileBuilding = nullptr;
    QObject::connect(&progress, &QWidget::windowTitleChanged, &progress,
                     [&](const QString& title) { titles.push_back(title); });
    CreateOuter(form);
    EXPECT_EQ(Names(release),
              (std::vector<std::string>{"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip"}));
    EXPECT_TRUE(titles.empty());  // the first build ended with it
}

// The dialog takes the presses while the first zip is written; the stop is acted on once that
// zip is in place, and the others are discarded.
TEST_F(OuterPackageTest, EscapeDuringTheOneZipAtATimeIsActedOnOnceItIsInPlace) {
    EscapeDuringTheFirstZip(1);
}

TEST_F(OuterPackageTest, EscapeDuringFourZipsAtATimeLeavesTheFolderAsOneAtATime) {
    EscapeDuringTheFirstZip(4);
}

// A release of 91 volumes stopped at its 24th zip: Create again makes the other 67, the zips made
// kept as they were, and leaves no volume; so does a second inner Create, which does not run the
// archiver over the volumes left.
TEST_F(OuterPackageTest, CreateAfterACancelCarriesOnUntilEveryVolumeHasItsZip) {
    TmainForm& form = StartPacking(1, {{"zipJobs", "dword:3"}});
    InnerWithStandIn(form, 91 * 4096);
    ASSERT_EQ(form.currentCompression()->volumeCount(), 91);

    bool pressed = false;
    runner.whileBuilding = [&] {
        if (pressed || !files::FileExists(release + "cvt-dr23.zip")) return;
        pressed = true;
        QTest::mouseClick(progress.cancelButton, Qt::LeftButton);
    };
    runner.script = {[](QDialog& dialog) { return PressOk(dialog); }};
    CreateOuter(form);
    runner.whileBuilding = nullptr;
    ASSERT_TRUE(pressed);
    std::vector<std::string> made = Names(release);
    std::erase_if(made, [](const std::string& name) { return !name.ends_with(".zip"); });
    ASSERT_GE(made.size(), 23u);
    ASSERT_LT(made.size(), 91u);
    std::map<std::string, std::string> kept;
    for (const std::string& zip : made) kept[zip] = files::ReadFileBytes(release + zip);

    // The inner Create finds the volumes of the stopped run and leaves them to the outer build.
    {
        ArchiverPath path(ArchiverPath::StandIns(), folder / "log.txt");
        dialogs.answers = {true, true};
        CreateInner(form);
    }
    EXPECT_EQ(ReadStandInLog(folder / "log.txt").size(), 1u) << "the archiver ran again";
    dialogs.informations.clear();

    QString label;
    runner.script = {[&](QDialog& dialog) {
        label = progress.progressLabel->text();
        SaveScreen(progress, QStringLiteral("progress-resumed"));
        return PressOk(dialog);
    }};
    CreateOuter(form);
    EXPECT_EQ(label, QString::fromStdString("done. 91 zips in " + release + "."));
    const std::vector<std::string> names = Names(release);
    EXPECT_EQ(names.size(), 91u);
    EXPECT_TRUE(std::all_of(names.begin(), names.end(),
                            [](const std::string& name) { return name.ends_with(".zip"); }));
    for (const auto& [zip, bytes] : kept) EXPECT_EQ(files::ReadFileBytes(release + zip), bytes);
    for (const std::string& zip : names)
        EXPECT_TRUE(TestZipArchive(release + zip).problems.empty()) << zip;
    const std::string diz =
        TestZipArchive(release + "cvt-dr91.zip", "file_id.diz").keptEntry.value_or("");
    EXPECT_NE(diz.find("91"), std::string::npos) << diz;
}

TEST_F(OuterPackageTest, ADialogShownAgainStartsWithItsFirstTexts) {
    progress.setWindowTitle(QStringLiteral("aborting..."));
    progress.progressLabel->setText(QStringLiteral("done."));
    progress.cancelButton->setText(QStringLiteral("&OK"));
    bool ran = false;
    progress.SetBuild({.prepare = [&] {
        ran = true;
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("Progress"));
        EXPECT_EQ(progress.progressLabel->text(), QStringLiteral("Progress..."));
        EXPECT_EQ(progress.cancelButton->text(), QStringLiteral("&Cancel"));
        EXPECT_TRUE(progress.Building());
    }});
    runner.script = {PressOk};
    RunModal(progress);
    EXPECT_TRUE(ran);
    EXPECT_EQ(progress.cancelButton->text(), QStringLiteral("&OK"));
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(progress.size(), QSize(354, 130));
}

TEST_F(OuterPackageTest, TheBarTakesAnyRange) {
    progress.SetMaximum(700 * 100);  // 700 volumes: past 16 bits
    progress.SetPosition(699 * 100 + 50);
    EXPECT_EQ(progress.ProgressBar->maximum(), 70000);
    EXPECT_EQ(progress.ProgressBar->value(), 69950);
    progress.SetMaximum(std::int64_t{30000000} * 100);  // past 31 bits: shown in coarser steps
    progress.SetPosition(std::int64_t{15000000} * 100);
    EXPECT_GT(progress.ProgressBar->maximum(), 0);
    EXPECT_NEAR(double(progress.ProgressBar->value()) / progress.ProgressBar->maximum(), 0.5, 1e-6);
    progress.SetMaximum(0);  // no volume: an empty bar, not a busy indicator
    EXPECT_EQ(progress.ProgressBar->maximum(), 1);
    EXPECT_EQ(progress.ProgressBar->value(), 0);
}

// Both are said at once, before the checks run or ask anything (the release has an error here:
// its name is empty).
TEST_F(OuterPackageTest, WithoutInnerFilesOrAReleaseFolderNothingIsShown) {
    TmainForm& form = StartPacking(1);
    form.createOuterPackageButton->click();
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"you need to create inner files first."});

    InnerWithStandIn(form, 100);
    form.baseFolderEdit->clear();
    form.targetFolderEdit->clear();
    form.createOuterPackageButton->click();
    EXPECT_EQ(dialogs.informations,
              std::vector<std::string>{"Please enter a target folder first."});
    EXPECT_TRUE(runner.shown.empty());
    EXPECT_FALSE(form.findingsDock->isVisible());
}

// With four zips at a time the third has started when the second fails: the label names the
// second.
TEST_F(OuterPackageTest, AZipThatCannotBeWrittenBringsTheErrorBoxAndKeepsTheCancelButton) {
    TmainForm& form =
        StartPacking(1, {{"otherFile", folder / "extra.txt"}, {"zipJobs", "dword:4"}});
    Write(folder / "extra.txt", "extra");
    InnerWithStandIn(form, 3 * 4096);
    Write(release + "cvt-dr02.zip/in-the-way", "");  // a folder where the zip should go
    runner.script = {[this](QDialog& dialog) {
        EXPECT_EQ(progress.cancelButton->text(), QStringLiteral("&Cancel"));
        EXPECT_EQ(progress.progressLabel->text(),
                  QStringLiteral("could not make disk cvt-dr02.zip."));
        SaveScreen(progress, QStringLiteral("progress-failed"));
        progress.cancelButton->click();  // closes it
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    }};
    CreateOuter(form);
    EXPECT_TRUE(runner.script.empty());
    ASSERT_EQ(runner.errors.size(), 1u);
    EXPECT_EQ(form.StatusText(),
              QStringLiteral("internal packager: could not make disk cvt-dr02.zip."));
    EXPECT_EQ(Names(release), (std::vector<std::string>{"cvt-dr.r00", "cvt-dr.r01", "cvt-dr01.zip",
                                                        "cvt-dr02.zip"}));
}

TEST_F(OuterPackageTest, InItsOwnModalLoopTheDialogRunsTheBuildOnceItIsActive) {
    int runs = 0;
    progress.SetBuild({.work = [&] { ++runs; }});
    // Closed by its button once the build has ended, whatever happens.
    QTimer::singleShot(500, &progress, [this] { progress.cancelButton->click(); });
    SetModalRunner(nullptr);
    progress.exec();
    SetModalRunner(&runner);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(progress.cancelButton->text(), QStringLiteral("&OK"));
}
