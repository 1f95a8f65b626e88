#include "packaging/Compression.h"

#include <gtest/gtest.h>

#include "../platform/RegistrySandbox.h"
#include "PackagingFakes.h"
#include "packaging/AceCompression.h"
#include "packaging/ArjCompression.h"
#include "packaging/RarCompression.h"
#include "platform/Registry.h"

namespace {

const TArchiverTable& Arj = TArjCompression::Table();
const TArchiverTable& Rar = TRarCompression::Table();
const TArchiverTable& Ace = TAceCompression::Table();

TArchiveRequest Request(std::string folder, std::optional<std::string> shortFolder, int volumeIndex,
                        int compressionIndex, bool recurse = true, std::string options = "") {
    return {std::move(folder), std::move(shortFolder), "cvt-dr", std::move(options),
            volumeIndex,       compressionIndex,       recurse};
}

}  // namespace

TEST(CommandLine, ComposedFromThePiecesOfEachArchiver) {
    using Arguments = std::vector<std::string>;
    const std::string win = "C:\\OUTPUT\\DEMO\\";  // already in short form
    const std::string lin = "/home/user/output/demo/";
    struct Case {
        const TArchiverTable& table;
        TArchiveRequest request;
        const char* mask;
        Arguments arguments;
    };
    const Case cases[] = {
        // The Windows form, where the short form of the release folder is the folder itself.
        {Arj,
         Request(win, win, 0, 1),
         "*.*",
         {"arj.exe", "a", "-r", "-y", "-v1440", "-m1", win + "cvt-dr.arj", "*.*"}},
        {Rar,
         Request(win, win, 1, 3),
         "*.*",
         {"rar.exe", "a", "-r", "-y", "-v2880k", "-m3", win + "cvt-dr.rar", "*.*"}},
        {Ace,
         Request(win, win, 2, 3),
         "*.*",
         {"ace.exe", "a", "-r", "-y", "-v8000", "-m3", win + "cvt-dr.ace", "*.*"}},
        {Arj,
         Request(win, win, 0, 1, false),
         "*.*",
         {"arj.exe", "a", "-y", "-v1440", "-m1", win + "cvt-dr.arj", "*.*"}},
        // The Linux form: no short names, so RAR gets the full path too; "*" selects all.
        {Arj,
         Request(lin, std::nullopt, 0, 1),
         "*",
         {"arj.exe", "a", "-r", "-y", "-v1440", "-m1", lin + "cvt-dr.arj", "*"}},
        {Rar,
         Request(lin, std::nullopt, 1, 3, false),
         "*",
         {"rar.exe", "a", "-y", "-v2880k", "-m3", lin + "cvt-dr.rar", "*"}},
        // ARJ has one volume size; any index gives it, and so does an index outside a list.
        {Arj,
         Request(win, win, 3, 1),
         "*.*",
         {"arj.exe", "a", "-r", "-y", "-v1440", "-m1", win + "cvt-dr.arj", "*.*"}},
        {Rar,
         Request(win, win, -1, 0),
         "*.*",
         {"rar.exe", "a", "-r", "-y", "-v1440k", "-m0", win + "cvt-dr.rar", "*.*"}},
        {Ace,
         Request(win, win, 4, 5),
         "*.*",
         {"ace.exe", "a", "-r", "-y", "-v1440", "-m5", win + "cvt-dr.ace", "*.*"}},
        {Rar,
         Request(win, win, 3, 4),
         "*.*",
         {"rar.exe", "a", "-r", "-y", "-v15000k", "-m4", win + "cvt-dr.rar", "*.*"}},
        // No compression chosen goes on as -1; the options are the user's switches, split.
        {Arj,
         Request(win, win, 0, -1, true, " -jm  \"-x*.bak\" "),
         "*.*",
         {"arj.exe", "a", "-r", "-y", "-v1440", "-m-1", "-jm", "-x*.bak", win + "cvt-dr.arj",
          "*.*"}},
        // RAR's short form is used when there is one; a short form that still holds a blank
        // gives the long path.
        {Rar,
         Request("C:\\My Output\\demo\\", "C:\\MYOUTP~1\\demo\\", 0, 3),
         "*.*",
         {"rar.exe", "a", "-r", "-y", "-v1440k", "-m3", "C:\\MYOUTP~1\\demo\\cvt-dr.rar", "*.*"}},
        {Rar,
         Request("C:\\My Output\\demo\\", "C:\\My Output\\demo\\", 0, 3),
         "*.*",
         {"rar.exe", "a", "-r", "-y", "-v1440k", "-m3", "C:\\My Output\\demo\\cvt-dr.rar", "*.*"}},
        // Whatever the folder holds stays inside the one argument.
        {Arj,
         Request("/o/x\"\t-d1\t\"y/", std::nullopt, 0, 1),
         "*",
         {"arj.exe", "a", "-r", "-y", "-v1440", "-m1", "/o/x\"\t-d1\t\"y/cvt-dr.arj", "*"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCompression::composeArguments(c.table, c.request, c.mask), c.arguments)
            << c.arguments[6];
}

TEST(CommandLine, TheMaskIsThePlatformsWordForAllFiles) {
#ifdef _WIN32
    EXPECT_STREQ(SelectAllMask, "*.*");
#else
    EXPECT_STREQ(SelectAllMask, "*");
#endif
}

TEST(VolumeNames, FollowEachArchiversRule) {
    struct Case {
        int index;
        const char *arj, *rar, *ace;
    };
    const Case cases[] = {
        {0, ".arj", ".rar", ".ace"},      {1, ".a01", ".r00", ".c00"},
        {2, ".a02", ".r01", ".c01"},      {10, ".a10", ".r09", ".c09"},
        {11, ".a11", ".r10", ".c10"},     {100, ".a100", ".r99", ".c99"},
        {101, ".a101", ".r100", ".c100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TCompression::volumeExtension(Arj, c.index), c.arj) << c.index;
        EXPECT_EQ(TCompression::volumeExtension(Rar, c.index), c.rar) << c.index;
        EXPECT_EQ(TCompression::volumeExtension(Ace, c.index), c.ace) << c.index;
    }
    EXPECT_EQ(TCompression::twoDigits(0), "00");
    EXPECT_EQ(TCompression::twoDigits(9), "09");
    EXPECT_EQ(TCompression::twoDigits(10), "10");
    EXPECT_EQ(TCompression::twoDigits(100), "100");
    EXPECT_EQ(TCompression::addBackslash("out"), std::string("out") + files::PathDelim);
    EXPECT_EQ(TCompression::addBackslash(std::string("out") + files::PathDelim),
              std::string("out") + files::PathDelim);
}

// Runs of the driver whose archiver is missing from PATH: the count finds what earlier runs left.
class DriverTest : public testing::Test {
protected:
    DriverTest() : path(temp / "nothing", temp / "log.txt") {
        files::ForceDirectories(temp / "nothing");
        files::ForceDirectories(temp / "src");
        files::ForceDirectories(release);
    }
    void Touch(const std::string& name) { files::WriteFileAtomically(release + name, "x"); }

    RegistrySandbox registry;
    TempFolder temp;
    std::string release = temp / "release" + files::PathDelim;
    ArchiverPath path;
    FakeStatus status;
    FakeDialogs dialogs;
};

// The driver says nothing itself: the window and the command line name the cause.
TEST_F(DriverTest, AMissingArchiverIsReportedAndTheBuildStillCompletes) {
    TRarCompression rar(status, RegistrySandbox::UserKey());
    EXPECT_FALSE(rar.isGenerated());
    EXPECT_EQ(rar.volumeCount(), 0);
    rar.createArchive(release, "cvt-dr", temp / "src", "", 0, 3, true);
    EXPECT_TRUE(dialogs.said.empty());
    ASSERT_TRUE(rar.LastRun());
    EXPECT_EQ(rar.LastRun()->Describe(), "rar.exe: program not found");
    EXPECT_EQ(status.texts,
              (std::vector<std::string>{"Running rar.exe to create inner files...", "Ready..."}));
    EXPECT_TRUE(rar.isGenerated());
    EXPECT_EQ(rar.TargetFolder(), release);
    EXPECT_EQ(rar.volumeCount(), 0);
}

TEST_F(DriverTest, CountingStopsAtTheFirstGapAndTakesVolumesOfEarlierRuns) {
    struct Case {
        std::unique_ptr<TCompression> driver;
        std::vector<std::string> present;
        int count;
    };
    Case cases[3];
    cases[0] = {std::make_unique<TArjCompression>(status, RegistrySandbox::UserKey()),
                {"a.arj", "a.a01", "a.a03"},
                2};
    cases[1] = {std::make_unique<TRarCompression>(status, RegistrySandbox::UserKey()),
                {"b.rar", "b.r00", "b.r01", "b.r02", "b.r03", "b.r04", "b.r05", "b.r06", "b.r07",
                 "b.r08", "b.r09", "b.r10"},
                12};
    cases[2] = {std::make_unique<TAceCompression>(status, RegistrySandbox::UserKey()),
                {"c.c00", "c.c01"},
                0};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        for (const std::string& file : cases[i].present) Touch(file);
        cases[i].driver->createArchive(release, names[i], temp / "src", "", 0, 1, false);
        EXPECT_EQ(cases[i].driver->volumeCount(), cases[i].count) << names[i];
    }
    EXPECT_EQ(cases[1].driver->volumeFileName(11), release + "b.r10");
    EXPECT_EQ(cases[1].driver->volumeFileName(12), "");
    EXPECT_EQ(cases[0].driver->volumeFileName(2),
              "");  // the gap, behind which a.a03 is not counted
}

TEST_F(DriverTest, ACommandLineTooLongRunsNothing) {
    TArjCompression arj(status, RegistrySandbox::UserKey());
    Touch("cvt-dr.arj");
    arj.createArchive(release, "cvt-dr", temp / "src", std::string(1000, 'x'), 0, 1, true);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{"Command line too long for the archiver."});
    EXPECT_FALSE(arj.LastRun());
    EXPECT_TRUE(arj.isGenerated());
    EXPECT_EQ(arj.volumeCount(), 1);
}

// The choices of each archiver: what fills the lists, the defaults and their storage.
class ChoicesTest : public testing::Test {
protected:
    std::string ArchiverKey(const char* name) {
        return RegistrySandbox::UserKey() + "\\archivers\\" + name;
    }
    RegistrySandbox registry;
    FakeStatus status;
    FakeChoiceList volumes, compressions;
    FakeTextBox options;
};

TEST_F(ChoicesTest, FreshArchiversShowTheirListsWithTheirDefaults) {
    struct Case {
        std::unique_ptr<TCompression> driver;
        std::vector<std::string> volumes;
        std::vector<std::string> compressions;
        int compression;
    };
    const std::vector<std::string> sizes = {"1440kb", "2880kb", "8000kb", "15000kb"};
    const std::vector<std::string> methods = {
        "store (no compression)",     "low compression",   "better compression",
        "good compression (default)", "great compression", "extreme compression"};
    Case cases[3];
    cases[0] = {
        std::make_unique<TArjCompression>(status, RegistrySandbox::UserKey()),
        {"1440kb"},
        {"store (no compression)", "good compression (default)", "less memory and compression",
         "FAST! less compression", "FASTEST! least compression"},
        1};
    cases[1] = {std::make_unique<TRarCompression>(status, RegistrySandbox::UserKey()), sizes,
                methods, 3};
    cases[2] = {std::make_unique<TAceCompression>(status, RegistrySandbox::UserKey()), sizes,
                methods, 3};
    for (Case& c : cases) {
        options.text = "left over";
        volumes.index = 2;
        c.driver->fillChoices(volumes, compressions, options);
        EXPECT_EQ(volumes.items, c.volumes);
        EXPECT_EQ(compressions.items, c.compressions);
        EXPECT_EQ(volumes.index, 0);
        EXPECT_EQ(compressions.index, c.compression);
        EXPECT_EQ(options.text, "");
        EXPECT_EQ(volumes.updating, 0);
        EXPECT_EQ(compressions.updating, 0);
    }
}

TEST_F(ChoicesTest, SavedChoicesComeBackPerArchiver) {
    TRarCompression rar(status, RegistrySandbox::UserKey());
    rar.saveChoices("-s -t", 2, 5);
    TAceCompression(status, RegistrySandbox::UserKey()).saveChoices("", 3, 0);
    TRegistry key;
    ASSERT_TRUE(key.OpenKey(ArchiverKey("rar"), false));
    EXPECT_EQ(key.ReadString("otherParams"), "-s -t");
    EXPECT_EQ(key.ReadInteger("volumeSize"), 2);
    EXPECT_EQ(key.ReadInteger("compressionType"), 5);

    TRarCompression again(status, RegistrySandbox::UserKey());
    again.fillChoices(volumes, compressions, options);
    EXPECT_EQ(options.text, "-s -t");
    EXPECT_EQ(volumes.index, 2);
    EXPECT_EQ(compressions.index, 5);
    TAceCompression(status, RegistrySandbox::UserKey()).fillChoices(volumes, compressions, options);
    EXPECT_EQ(volumes.index, 3);
    EXPECT_EQ(compressions.index, 0);
}

TEST_F(ChoicesTest, StoredValuesThatDoNotFitLeaveTheDefaultsOrSelectNothing) {
    TRegistry key;
    ASSERT_TRUE(key.OpenKey(ArchiverKey("arj"), true));
    key.WriteInteger("volumeSize", 3);        // outside ARJ's one-entry list
    key.WriteString("compressionType", "2");  // text, not a number
    key.WriteInteger("otherParams", 7);       // a number, not text
    key.CloseKey();
    TArjCompression arj(status, RegistrySandbox::UserKey());
    options.text = "x";
    arj.fillChoices(volumes, compressions, options);
    EXPECT_EQ(volumes.index, -1);
    EXPECT_EQ(compressions.index, 1);
    EXPECT_EQ(options.text, "");
}
