/*
 * Checks the archiver drivers from the composed argument list, through volume naming and counting,
 * to the choices kept in the registry. The first tests call static functions on table entries and
 * need no files or programs. DriverTest then calls createArchive with no archiver on PATH, so the
 * volumes counted are the ones a test placed itself; the call has to come before volumeCount,
 * which is 0 until then. ChoicesTest hands fake lists and a fake text box to fillChoices and
 * checks them against defaults or stored values. Drivers in both fixtures work on the user key of
 * a registry sandbox.
 */
#include "packaging/Compression.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/RegistrySandbox.h"
#include "PackagingFakes.h"
#include "platform/Registry.h"

namespace {

// These are bound during static initialization, before a fixture exists, so the table lookup has
// to work without any setup.
const TArchiverTable& Arj = ArchiverTable("arj");
const TArchiverTable& Rar = ArchiverTable("rar");
const TArchiverTable& Ace = ArchiverTable("ace");
const TArchiverTable& SevenZip = ArchiverTable("7z");

// Fills the request by position, so the order here must follow the fields of TArchiveRequest: the
// two indexes are both int, and swapping them would compile unnoticed. An empty short folder
// stands for a system without short names. The archive name is fixed, which is why all expected
// paths end in "cvt-dr" plus an extension.
TArchiveRequest Request(std::string folder, std::optional<std::string> shortFolder, int volumeIndex,
                        int compressionIndex, bool recurse = true, std::string options = "") {
    return {std::move(folder), std::move(shortFolder), "cvt-dr", std::move(options),
            volumeIndex,       compressionIndex,       recurse};
}

}  // namespace

// The mask and the short folder are passed in rather than asked from the system, so the Windows
// and the Linux form are both checked wherever the test runs. The expected list begins with the
// program and ends with the archive path and the mask; user options stand just before the path.
TEST(CommandLine, ComposedFromThePiecesOfEachArchiver) {
    using Arguments = std::vector<std::string>;
    // Both folders end in a separator because the archive name is appended to them as it is.
    const std::string win = "C:\\OUTPUT\\DEMO\\";  // already in short form
    const std::string lin = "/home/user/output/demo/";
    struct Case {
        const TArchiverTable& table;
        TArchiveRequest request;
        const char* mask;
        Arguments arguments;
    };
    // The volume index picks a size from the archiver's list: for RAR, 0, 1 and 3 give 1440k,
    // 2880k and 15000k, and -1 falls back to 1440k. The compression index goes unchanged into -m
    // for ARJ, RAR and ACE, so 4 gives -m4. For 7-Zip it is translated: 0 to 5 become levels 0, 1,
    // 3, 5, 7 and 9, so 4 gives -mx7.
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
        // 7-Zip: named NAME.7z, it writes the volumes NAME.7z.001 on; its compression is a level
        // of -mx; without recursion "-x!*/" leaves folders out; "*" on every system.
        {SevenZip,
         Request(win, win, 3, 3),
         "*",
         {SevenZip.program, "a", "-r", "-y", "-v15000k", "-mx5", win + "cvt-dr.7z", "*"}},
        {SevenZip,
         Request(lin, std::nullopt, 0, 0, false, "-mmt2"),
         "*",
         {SevenZip.program, "a", "-x!*/", "-y", "-v1440k", "-mx0", "-mmt2", lin + "cvt-dr.7z",
          "*"}},
        {SevenZip,
         Request(lin, std::nullopt, 1, 5),
         "*",
         {SevenZip.program, "a", "-r", "-y", "-v2880k", "-mx9", lin + "cvt-dr.7z", "*"}},
        {SevenZip,
         Request(lin, std::nullopt, 2, 4),
         "*",
         {SevenZip.program, "a", "-r", "-y", "-v8000k", "-mx7", lin + "cvt-dr.7z", "*"}},
        {SevenZip,
         Request(lin, std::nullopt, 9, 1),
         "*",
         {SevenZip.program, "a", "-r", "-y", "-v1440k", "-mx1", lin + "cvt-dr.7z", "*"}},
        {SevenZip,
         Request(lin, std::nullopt, 0, 2),
         "*",
         {SevenZip.program, "a", "-r", "-y", "-v1440k", "-mx3", lin + "cvt-dr.7z", "*"}},
        // Whatever the folder holds stays inside the one argument.
        {Arj,
         Request("/o/x\"\t-d1\t\"y/", std::nullopt, 0, 1),
         "*",
         {"arj.exe", "a", "-r", "-y", "-v1440", "-m1", "/o/x\"\t-d1\t\"y/cvt-dr.arj", "*"}},
    };
    // Element 6 is printed to tell a failing row apart, so each row needs at least seven
    // arguments. The shortest ones, without recursion or options, have exactly seven, and there it
    // is the mask; in the rows of eight it is the archive path.
    for (const Case& c : cases)
        EXPECT_EQ(TCompression::ComposeArguments(c.table, c.request, c.mask), c.arguments)
            << c.arguments[6];
}

// The command line tests pass their masks as literals, so the constant the drivers really use is
// pinned down here. The names are compared as text, not as pointers; only the absent fallback is a
// null pointer.
TEST(CommandLine, TheMaskIsThePlatformsWordForAllFiles) {
#ifdef _WIN32
    EXPECT_STREQ(SelectAllMask, "*.*");
    EXPECT_STREQ(SevenZip.program, "7z.exe");
    EXPECT_EQ(SevenZip.fallbackProgram, nullptr);
#else
    EXPECT_STREQ(SelectAllMask, "*");
    EXPECT_STREQ(SevenZip.program, "7zz");
    EXPECT_STREQ(SevenZip.fallbackProgram, "7z");
#endif
}

// The rows sit on both sides of each change in the pattern. ARJ drops its letter at 100, going
// from .a99 to .100. RAR and ACE number from the second volume on and move the letter after each
// hundred: for index 250, 249 is two full hundreds and 49, so r becomes t and the name .t49, while
// ACE goes from c to .e49. 7-Zip counts from 1, so its number is the index plus one.
TEST(VolumeNames, FollowEachArchiversRule) {
    struct Case {
        int index;
        const char *arj, *rar, *ace, *sevenZip;
    };
    const Case cases[] = {
        {0, ".arj", ".rar", ".ace", ".7z.001"},   {1, ".a01", ".r00", ".c00", ".7z.002"},
        {2, ".a02", ".r01", ".c01", ".7z.003"},   {10, ".a10", ".r09", ".c09", ".7z.011"},
        {11, ".a11", ".r10", ".c10", ".7z.012"},  {99, ".a99", ".r98", ".c98", ".7z.100"},
        {100, ".100", ".r99", ".c99", ".7z.101"}, {101, ".101", ".s00", ".d00", ".7z.102"},
        {250, ".250", ".t49", ".e49", ".7z.251"}, {801, ".801", ".z00", ".k00", ".7z.802"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TCompression::volumeExtension(Arj, c.index), c.arj) << c.index;
        EXPECT_EQ(TCompression::volumeExtension(Rar, c.index), c.rar) << c.index;
        EXPECT_EQ(TCompression::volumeExtension(Ace, c.index), c.ace) << c.index;
        EXPECT_EQ(TCompression::volumeExtension(SevenZip, c.index), c.sevenZip) << c.index;
    }
    // 7-Zip's number grows a fourth digit after .999.
    EXPECT_EQ(TCompression::volumeExtension(SevenZip, 998), ".7z.999");
    // Three digits are a minimum width, not a limit: the number is padded up to 999 and then
    // simply grows.
    EXPECT_EQ(TCompression::volumeExtension(SevenZip, 999), ".7z.1000");
    // Two digits are a minimum as well: 9 is padded to 09, but 100 keeps all three digits instead
    // of being cut to 00.
    EXPECT_EQ(TCompression::twoDigits(0), "00");
    EXPECT_EQ(TCompression::twoDigits(9), "09");
    EXPECT_EQ(TCompression::twoDigits(10), "10");
    EXPECT_EQ(TCompression::twoDigits(100), "100");
    // The separator is the platform's own, despite the function's name, and is added only where it
    // is absent, so callers may pass a folder in either form.
    EXPECT_EQ(TCompression::addBackslash("out"), std::string("out") + files::PathDelim);
    EXPECT_EQ(TCompression::addBackslash(std::string("out") + files::PathDelim),
              std::string("out") + files::PathDelim);
}

// Runs of the driver whose archiver is missing from PATH: the count finds what earlier runs left.
class DriverTest : public testing::Test {
protected:
    // PATH is pointed at a folder that stays empty unless a test puts a program there, so an
    // archiver installed on the machine is not found. The temporary folder is declared before the
    // release path and the PATH setup because both are built from it.
    DriverTest() : path(temp / "nothing", temp / "log.txt") {
        files::ForceDirectories(temp / "nothing");
        files::ForceDirectories(temp / "src");
        files::ForceDirectories(release);
    }
    // The content does not matter, since volumes are counted by name; one byte just makes the file
    // exist.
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
    TTableCompression rar(ArchiverTable("rar"), status, RegistrySandbox::UserKey());
    // Before the first createArchive the driver has no folder or archive name to look for, so it
    // reports nothing generated and a count of 0.
    EXPECT_FALSE(rar.isGenerated());
    EXPECT_EQ(rar.volumeCount(), 0);
    rar.createArchive(release, "cvt-dr", temp / "src", "", 0, 3, true);
    EXPECT_TRUE(dialogs.said.empty());
    // A program that was not found still leaves a run to ask about, which is where the caller gets
    // the cause. Compare the command line that is too long, where no run exists at all.
    ASSERT_TRUE(rar.LastRun());
    EXPECT_EQ(rar.LastRun()->Describe(), "rar.exe: program not found");
    EXPECT_EQ(status.texts,
              (std::vector<std::string>{"Running rar.exe to create inner files...", "Ready..."}));
    // Generated means that createArchive went through, not that an archive was written: the count
    // right below is still 0.
    EXPECT_TRUE(rar.isGenerated());
    EXPECT_EQ(rar.TargetFolder(), release);
    EXPECT_EQ(rar.volumeCount(), 0);
}

// 7-Zip is "7zz", else "7z" (Debian's two packages); with neither the first one is named.
TEST_F(DriverTest, SevenZipRunsTheProgramThatIsThere) {
    TTableCompression sevenZip(ArchiverTable("7z"), status, RegistrySandbox::UserKey());
    sevenZip.createArchive(release, "cvt-dr", temp / "src", "", 0, 3, true);
    ASSERT_TRUE(sevenZip.LastRun());
    EXPECT_EQ(sevenZip.LastRun()->Describe(),
              std::string(ArchiverTable("7z").program) + ": program not found");
#ifndef _WIN32
    // Puts an executable file of the given name into the PATH folder. The permissions are set
    // explicitly because a newly written file is not executable by default. The script is only
    // looked up, not run.
    auto program = [this](const char* name) {
        const std::string path = temp / "nothing/" + name;
        files::WriteFileAtomically(path, "#!/bin/sh\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    // The order matters: with "7z" alone the fallback is taken, and adding "7zz" afterwards must
    // win over it. The other way round, the fallback would not be seen.
    program("7z");
    EXPECT_EQ(TTableCompression::programToRun(ArchiverTable("7z")), "7z");
    program("7zz");
    EXPECT_EQ(TTableCompression::programToRun(ArchiverTable("7z")), "7zz");
#endif
}

TEST_F(DriverTest, CountingStopsAtTheFirstGapAndTakesVolumesOfEarlierRuns) {
    struct Case {
        std::unique_ptr<TCompression> driver;
        std::vector<std::string> present;
        int count;
    };
    // ARJ finds a.arj and a.a01 but no a.a02, so it stops at 2 although a.a03 exists. RAR finds
    // .rar and .r00 to .r10, which makes 12 and passes from one digit to two. ACE lacks c.ace, its
    // first volume, so the two later ones count for nothing. For 7-Zip the plain d.7z is not a
    // volume; counting begins at .001.
    Case cases[4];
    cases[0] = {std::make_unique<TTableCompression>(ArchiverTable("arj"), status,
                                                    RegistrySandbox::UserKey()),
                {"a.arj", "a.a01", "a.a03"},
                2};
    cases[1] = {std::make_unique<TTableCompression>(ArchiverTable("rar"), status,
                                                    RegistrySandbox::UserKey()),
                {"b.rar", "b.r00", "b.r01", "b.r02", "b.r03", "b.r04", "b.r05", "b.r06", "b.r07",
                 "b.r08", "b.r09", "b.r10"},
                12};
    cases[2] = {std::make_unique<TTableCompression>(ArchiverTable("ace"), status,
                                                    RegistrySandbox::UserKey()),
                {"c.c00", "c.c01"},
                0};
    cases[3] = {std::make_unique<TTableCompression>(ArchiverTable("7z"), status,
                                                    RegistrySandbox::UserKey()),
                {"d.7z", "d.7z.001", "d.7z.002", "d.7z.003"},
                3};
    const char* names[] = {"a", "b", "c", "d"};
    // The drivers share one release folder, so each has its own base name. The archiver does not
    // run, but createArchive is still needed to tell the driver which folder and name to count.
    for (int i = 0; i < 4; ++i) {
        for (const std::string& file : cases[i].present) Touch(file);
        cases[i].driver->createArchive(release, names[i], temp / "src", "", 0, 1, false);
        EXPECT_EQ(cases[i].driver->volumeCount(), cases[i].count) << names[i];
    }
    // With 12 volumes the last index is 11. An index at or past the count gives an empty name
    // instead of a name for a file that is not there.
    EXPECT_EQ(cases[1].driver->volumeFileName(11), release + "b.r10");
    EXPECT_EQ(cases[1].driver->volumeFileName(12), "");
    EXPECT_EQ(cases[0].driver->volumeFileName(2),
              "");  // the gap, behind which a.a03 is not counted
}

// The 1000 characters of options make the command line too long, so the run is given up before a
// program is even looked for. The driver then has no last run, yet it counts as generated, and the
// volume placed beforehand is found: 1.
TEST_F(DriverTest, ACommandLineTooLongRunsNothing) {
    TTableCompression arj(ArchiverTable("arj"), status, RegistrySandbox::UserKey());
    Touch("cvt-dr.arj");
    arj.createArchive(release, "cvt-dr", temp / "src", std::string(1000, 'x'), 0, 1, true);
    EXPECT_FALSE(arj.LastRun());
    EXPECT_TRUE(arj.isGenerated());
    EXPECT_EQ(arj.volumeCount(), 1);
}

// The choices of each archiver: what fills the lists, the defaults and their storage.
class ChoicesTest : public testing::Test {
protected:
    // Each archiver has its own subkey named like its table entry, such as "archivers\rar" below
    // the user key, so equal value names do not collide.
    std::string ArchiverKey(const char* name) {
        return RegistrySandbox::UserKey() + "\\archivers\\" + name;
    }
    RegistrySandbox registry;
    FakeStatus status;
    FakeChoiceList volumes, compressions;
    FakeTextBox options;
};

// Nothing has been stored in the sandbox, so what appears are the defaults: the first size, no
// options, and the compression marked as default in each list, which is index 1 for ARJ and 3 for
// the other three.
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
    Case cases[4];
    cases[0] = {
        std::make_unique<TTableCompression>(ArchiverTable("arj"), status,
                                            RegistrySandbox::UserKey()),
        {"1440kb"},
        {"store (no compression)", "good compression (default)", "less memory and compression",
         "FAST! less compression", "FASTEST! least compression"},
        1};
    cases[1] = {std::make_unique<TTableCompression>(ArchiverTable("rar"), status,
                                                    RegistrySandbox::UserKey()),
                sizes, methods, 3};
    cases[2] = {std::make_unique<TTableCompression>(ArchiverTable("ace"), status,
                                                    RegistrySandbox::UserKey()),
                sizes, methods, 3};
    cases[3] = {std::make_unique<TTableCompression>(ArchiverTable("7z"), status,
                                                    RegistrySandbox::UserKey()),
                sizes,
                {"store (no compression)", "fastest compression", "fast compression",
                 "normal compression (default)", "maximum compression", "ultra compression"},
                3};
    // The same fakes serve all four drivers, so each pass starts with the entries of the one
    // before. The leftover text and the index 2 are set on purpose: fillChoices has to replace
    // them even when nothing is stored, and 2 would lie outside ARJ's single size.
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
    TTableCompression rar(ArchiverTable("rar"), status, RegistrySandbox::UserKey());
    // The arguments are the options, the volume index and the compression index. Indexes are
    // stored rather than the texts shown, so their meaning depends on the order of each archiver's
    // list.
    rar.saveChoices("-s -t", 2, 5);
    // These drivers are temporaries that end with the statement, so their choices survive only if
    // saveChoices has written them to the registry.
    TTableCompression(ArchiverTable("ace"), status, RegistrySandbox::UserKey())
        .saveChoices("", 3, 0);
    TTableCompression(ArchiverTable("7z"), status, RegistrySandbox::UserKey())
        .saveChoices("-mmt2", 1, 4);
    TRegistry key;
    ASSERT_TRUE(key.OpenKey(ArchiverKey("rar"), false));
    EXPECT_EQ(key.ReadString("otherParams"), "-s -t");
    EXPECT_EQ(key.ReadInteger("volumeSize"), 2);
    EXPECT_EQ(key.ReadInteger("compressionType"), 5);

    // A new driver is used so that the values must come from the registry and not from the memory
    // of the one that saved them.
    TTableCompression again(ArchiverTable("rar"), status, RegistrySandbox::UserKey());
    again.fillChoices(volumes, compressions, options);
    EXPECT_EQ(options.text, "-s -t");
    EXPECT_EQ(volumes.index, 2);
    EXPECT_EQ(compressions.index, 5);
    // The lists still hold RAR's 2 and 5, which must give way to 3 and 0. A stored 0 is a real
    // choice, "store", and must not be taken for a missing value that would bring back the default
    // 3.
    TTableCompression(ArchiverTable("ace"), status, RegistrySandbox::UserKey())
        .fillChoices(volumes, compressions, options);
    EXPECT_EQ(volumes.index, 3);
    EXPECT_EQ(compressions.index, 0);
    ASSERT_TRUE(key.OpenKey(ArchiverKey("7z"), false));
    EXPECT_EQ(key.ReadString("otherParams"), "-mmt2");
    EXPECT_EQ(key.ReadInteger("compressionType"), 4);
}

TEST_F(ChoicesTest, StoredValuesThatDoNotFitLeaveTheDefaultsOrSelectNothing) {
    TRegistry key;
    // The key is created by hand because no driver has saved anything yet, and saveChoices takes
    // typed arguments and could not store values of the wrong type.
    ASSERT_TRUE(key.OpenKey(ArchiverKey("arj"), true));
    key.WriteInteger("volumeSize", 3);        // outside ARJ's one-entry list
    key.WriteString("compressionType", "2");  // text, not a number
    key.WriteInteger("otherParams", 7);       // a number, not text
    key.CloseKey();
    TTableCompression arj(ArchiverTable("arj"), status, RegistrySandbox::UserKey());
    options.text = "x";
    arj.fillChoices(volumes, compressions, options);
    // A number of the right type is used even if it is outside the list, and then nothing is
    // selected. Values of the wrong type are ignored instead: the text "2" does not select entry
    // 2, so ARJ's default 1 stays, and the number 7 does not become the text "7", so the options
    // end up empty. For the command line no selected size is harmless, since ARJ gets -v1440 with
    // any index.
    EXPECT_EQ(volumes.index, -1);
    EXPECT_EQ(compressions.index, 1);
    EXPECT_EQ(options.text, "");
}
