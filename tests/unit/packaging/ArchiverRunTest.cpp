// The drivers running archivers: the stand-ins for RAR and ACE record what they were given.
#include <gtest/gtest.h>

#include "../platform/RegistrySandbox.h"
#include "PackagingFakes.h"
#include "packaging/InnerBuild.h"

namespace {

// The source tree is split so that recursion shows in the archive size: two files lie at the top
// and one in "sub". The log file, PATH setup and source folder all hang on the temporary folder,
// so it has to be declared, and thereby constructed, before them.
class ArchiverRunTest : public testing::Test {
protected:
    ArchiverRunTest() : path(ArchiverPath::StandIns(), temp / "log.txt") {
        files::ForceDirectories(source + "sub");
        files::WriteFileAtomically(source + "setup.exe", std::string(5000, 's'));
        files::WriteFileAtomically(source + "README", std::string(3000, 'r'));
        files::WriteFileAtomically(source + "sub" + files::PathDelim + "data.bin",
                                   std::string(2000, 'd'));
    }
    std::vector<StandInRun> Runs() { return ReadStandInLog(temp / "log.txt"); }
    // The folder as the stand-in reports its working folder: without the trailing separator.
    static std::string Bare(std::string folder) {
        // Drops the last character whatever it is, so the argument must not be empty and must end
        // in a separator, as the source member does.
        folder.pop_back();
        return folder;
    }

    RegistrySandbox registry;
    TempFolder temp;
    std::string source = temp / "My Source" + files::PathDelim;
    ArchiverPath path;
    FakeStatus status;
    FakeDialogs dialogs;
};

}  // namespace

TEST_F(ArchiverRunTest, RarAndAceRunInTheSourceFolderAndWriteTheirVolumes) {
    struct Case {
        std::unique_ptr<TCompression> driver;
        int volumeIndex;
        bool recurse;
        std::vector<std::string> args;  // after the archive path's own argument
        std::vector<std::string> volumes;
    };
    Case cases[2];
    cases[0] = {std::make_unique<TTableCompression>(ArchiverTable("rar"), status,
                                                    RegistrySandbox::UserKey()),
                -1,  // no size chosen: 1440k
                true,
                {"a", "-r", "-y", "-v1440k", "-m3", "-s"},
                {".rar"}};
    cases[1] = {std::make_unique<TTableCompression>(ArchiverTable("ace"), status,
                                                    RegistrySandbox::UserKey()),
                0,
                false,
                {"a", "-y", "-v1440", "-m3", "-s"},
                {".ace"}};
    // The trailing separator is for the checks, which append file names directly; createArchive is
    // given the same folder without it.
    const std::string release = temp / "release" + files::PathDelim;
    for (Case& c : cases) {
        // This first round has no release folder to write into. The archivers are started all the
        // same and logged, which is why four runs are expected further down.
        c.driver->createArchive(temp / "release", "cvt-dr", Bare(source), "-s", c.volumeIndex, 3,
                                c.recurse);
        EXPECT_EQ(c.driver->volumeCount(), 0) << "the release folder does not exist";
    }
    // The folder appears only between the rounds, so the same drivers are seen first with no
    // volumes and then with one each.
    ASSERT_TRUE(files::CreateDir(release));
    for (Case& c : cases)
        c.driver->createArchive(temp / "release", "cvt-dr", Bare(source), "-s", c.volumeIndex, 3,
                                c.recurse);
    EXPECT_TRUE(dialogs.said.empty());

    std::vector<StandInRun> runs = Runs();
    ASSERT_EQ(runs.size(), 4u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Skips the two runs of the first round: runs[2] is RAR and runs[3] is ACE, in the order
        // of the cases.
        const StandInRun& run = runs[2 + i];
        EXPECT_EQ(run.program, i == 0 ? "rar" : "ace");
        EXPECT_EQ(run.cwd, Bare(source));
#ifdef _WIN32
        EXPECT_EQ(run.title, "creating inner archives...");
#endif
        std::vector<std::string> args = run.args;
        // The two extra arguments are the archive path and the mask, which come last. They are
        // taken off the back one by one, leaving the switches to compare: 8 arguments for RAR
        // here, 7 for ACE.
        ASSERT_EQ(args.size(), cases[i].args.size() + 2);
        EXPECT_EQ(args.back(), SelectAllMask);
        args.pop_back();
        std::string archive = args.back();
        args.pop_back();
        EXPECT_EQ(args, cases[i].args);
        // RAR is given the short form where the system has one (Windows), ACE the full path.
        std::string folder = i == 0 ? files::ShortPathName(release).value_or(release) : release;
        EXPECT_EQ(archive, folder + "cvt-dr" + (i == 0 ? ".rar" : ".ace"));
    }
    // 10000 bytes with recursion, 8000 without; both fit into one volume.
    EXPECT_EQ(cases[0].driver->volumeCount(), 1);
    EXPECT_EQ(files::ReadFileBytes(release + "cvt-dr.rar").size(), 10000u);
    EXPECT_EQ(cases[1].driver->volumeCount(), 1);
    EXPECT_EQ(files::ReadFileBytes(release + "cvt-dr.ace").size(), 8000u);
}

TEST_F(ArchiverRunTest, SeveralVolumesAreNamedAndCountedByTheirRule) {
    // This file alone would fill three volumes of 1440 KB exactly (4423680 bytes). The 10000 bytes
    // already in the source tree push the archive into a fourth.
    files::WriteFileAtomically(source + "big.bin", std::string(3 * 1440 * 1024, 'b'));
    TTableCompression rar(ArchiverTable("rar"), status, RegistrySandbox::UserKey());
    TTableCompression ace(ArchiverTable("ace"), status, RegistrySandbox::UserKey());
    const std::string release = temp / "release" + files::PathDelim;
    ASSERT_TRUE(files::CreateDir(release));
    rar.createArchive(release, "cvt-dr", source, "", 0, 3, true);
    ace.createArchive(release, "cvt-dr", source, "", 0, 3, true);
    EXPECT_EQ(rar.volumeCount(), 4);
    // Index 3 is the fourth volume: the first has the archiver's own extension and numbering
    // starts at 00 with the second, giving .rar, .r00, .r01, .r02.
    EXPECT_EQ(rar.volumeFileName(3), release + "cvt-dr.r02");
    EXPECT_EQ(ace.volumeCount(), 4);
    EXPECT_EQ(ace.volumeFileName(3), release + "cvt-dr.c02");
}

// Past .r99 and .c99 the archivers move the letter on; every volume is found and counted.
TEST_F(ArchiverRunTest, MoreThanAHundredVolumesAreAllCounted) {
    // The fixture's 10000 bytes are subtracted so that the total is 143360 bytes, exactly 140
    // volumes of 1 KB; one byte more would make 141.
    files::WriteFileAtomically(source + "big.bin", std::string(140 * 1024 - 10000, 'b'));
    TTableCompression rar(ArchiverTable("rar"), status, RegistrySandbox::UserKey());
    TTableCompression ace(ArchiverTable("ace"), status, RegistrySandbox::UserKey());
    const std::string release = temp / "release" + files::PathDelim;
    ASSERT_TRUE(files::CreateDir(release));
    // The later -v wins, as with the real programs.
    rar.createArchive(release, "cvt-dr", source, "-v1k", 0, 3, true);
    ace.createArchive(release, "cvt-dr", source, "-v1k", 0, 3, true);
    // Both archivers write into the same folder, 140 volumes each, without clashing because their
    // extensions differ.
    EXPECT_EQ(files::ListDirectory(release).size(), 280u);
    EXPECT_EQ(rar.volumeCount(), 140);
    // Index 0 is .rar, 1 to 100 are .r00 to .r99 and 101 is .s00, so index 139 is .s38.
    EXPECT_EQ(rar.volumeFileName(139), release + "cvt-dr.s38");
    EXPECT_EQ(ace.volumeCount(), 140);
    EXPECT_EQ(ace.volumeFileName(139), release + "cvt-dr.d38");
}

#ifdef _WIN32
// On Windows RAR is given the short form of the release folder, which holds no blank.
TEST_F(ArchiverRunTest, RarIsGivenTheShortFormOfTheReleaseFolder) {
    const std::string release = temp / "Release Folder With Blanks" + files::PathDelim;
    ASSERT_TRUE(files::CreateDir(release));
    std::optional<std::string> shortForm = files::ShortPathName(release);
    ASSERT_TRUE(shortForm);
    // Stops here if the short form still holds a blank, since the driver then passes the long path
    // and the comparison below would not apply.
    ASSERT_EQ(shortForm->find(' '), std::string::npos) << *shortForm;
    TTableCompression rar(ArchiverTable("rar"), status, RegistrySandbox::UserKey());
    rar.createArchive(release, "cvt-dr", source, "", 1, 3, true);
    std::vector<StandInRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_GE(runs[0].args.size(), 2u);
    // The archive path is the last argument but one, just before the mask.
    EXPECT_EQ(runs[0].args[runs[0].args.size() - 2], *shortForm + "cvt-dr.rar");
    EXPECT_EQ(runs[0].args.back(), "*.*");
    // The driver still reports its volumes under the long folder name it was called with, although
    // RAR was given the short one.
    EXPECT_EQ(rar.volumeFileName(0), release + "cvt-dr.rar");
}
#endif
