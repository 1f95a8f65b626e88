// What the writer takes in and how it names it: the archive never among its own inputs, only
// regular files read, stored names always relative, names other readers extract as written,
// failures told with the file and the reason, and an archive reached through a link.
#include <gtest/gtest.h>

#include <filesystem>

#include "ZipWriterTestSupport.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace ziptest;

namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

class ZipInputs : public WriterFixture {
protected:
    void SetUp() override {
        WriterFixture::SetUp();
        zip.OnFileError = [this](TZipWriter&, const std::string& name, const std::string& why) {
            errors.push_back(name);
            messages.push_back(why);
        };
    }

    Names errors;
    Names messages;
};

// Runs `body` in the folder `folder` and goes back afterwards.
template <typename Body>
void InFolder(const std::string& folder, Body body) {
    InCurrentFolder in(folder);
    body();
}

TEST_F(ZipInputs, TheArchiveIsNeverAmongItsInputsWhateverItIsCalled) {
    const std::string a = Put("a.txt", "a");
    const std::string b = Put("b.txt", "b");
    const std::string archive = rel + "out.zip";
    const std::string sub = dir.MakeDir("rel/sub");
    struct Spelling {
        const char* what;
        std::string name;
    };
    std::vector<Spelling> spellings = {
        {"its bare name", "out.zip"},
        {"its full path", archive},
        {"another spelling", sub + files::PathDelim + ".." + files::PathDelim + "out.zip"},
    };
#ifndef _WIN32
    spellings.push_back({"a symbolic link", dir.Path("link.zip")});
    spellings.push_back({"a hard link", dir.Path("hard.zip")});
#endif
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.what);
        std::filesystem::remove(archive);
        Put("a.txt", "a");
        Put("b.txt", "b");
        // The first run disposes of the files; the second finds only the archive among them.
        zip.SetDispose(true);
        ASSERT_EQ(Zip(archive, {"a.txt", "b.txt"}), 2);
        // Links to the archive as it is now (an update puts a new file in its place).
        const auto relink = [&] {
#ifndef _WIN32
            fs::remove(dir.Path("link.zip"));
            fs::remove(dir.Path("hard.zip"));
            fs::create_symlink(archive, dir.Path("link.zip"));
            fs::create_hard_link(archive, dir.Path("hard.zip"));
#endif
        };
        relink();
        EXPECT_EQ(Zip(archive, {"a.txt", "b.txt", s.name}), 0);
        EXPECT_TRUE(files::FileExists(archive)) << "the archive disposed of itself";
        EXPECT_TRUE(ReadersAccept(archive, {{"a.txt", "a"}, {"b.txt", "b"}}));
        // Without disposal it is not stored in itself either, nor found by a pattern.
        zip.SetDispose(false);
        relink();
        EXPECT_EQ(Zip(archive, {s.name, "*.zip"}), 0);
        EXPECT_EQ(EntryNames(archive), (Names{"a.txt", "b.txt"}));
    }
    EXPECT_TRUE(errors.empty());
}

#ifndef _WIN32
TEST_F(ZipInputs, PipesAndDevicesAreReportedAndNeverRead) {
    Put("a.txt", "a");
    const std::string pipe = rel + "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string archive = rel + "p.zip";
    // A read of the pipe would wait for ever: the child is stopped after a few seconds.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        int status = 1;
        try {
            const bool ok = Zip(archive, {"a.txt", "pipe", "/dev/zero"}) == 1 &&
                            errors == Names{pipe, "/dev/zero"} &&
                            messages[0].find("not a regular file") != std::string::npos &&
                            messages[1].find("not a regular file") != std::string::npos;
            status = ok ? 0 : 1;
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the call hung on the pipe";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result or report, 2: an exception";
    EXPECT_TRUE(ReadersAccept(archive, {{"a.txt", "a"}}));
    EXPECT_TRUE(Leftovers(rel).empty());
}
#endif

TEST_F(ZipInputs, StoredNamesAreAlwaysRelativeWithoutDotParts) {
    Put("a.txt", "a");
    Put("d/s/b.txt", "b");
    dir.Write("up.txt", "up");
    // From the scratch folder, a path that climbs out of it and back in.
    const std::string climbing =
        "../" + files::ExtractFileName(files::ExtractFileDir(dir.Dir())) + "/up.txt";
    struct Case {
        const char* what;
        bool relative;  // RelativePaths with RootDir "rel" given relative to the current folder
        Names list;
        Names stored;   // "/" separated, sorted
        Names refused;  // as listed
    };
    const Case cases[] = {
        {"recursion below a relative root", true, {"*.txt"}, {"a.txt", "d/s/b.txt"}, {}},
        {"a file outside the root", true, {"a.txt", "./up.txt"}, {"a.txt"}, {"./up.txt"}},
        {"dot parts resolved", false, {"rel/d/./s/../s/b.txt"}, {"rel/d/s/b.txt"}, {}},
        {"a name climbing above the current folder",
         false,
         {climbing, "rel/a.txt"},
         {"rel/a.txt"},
         {climbing}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        InFolder(dir.Dir(), [&] {
            TZipWriter w;
            w.SetZipAction(zaReplace);
            w.SetRecurse(true);
            w.SetStorePaths(true);
            w.SetRelativePaths(k.relative);
            if (k.relative) w.SetRootDir("rel");
            Names refused;
            w.OnFileError = [&](TZipWriter&, const std::string& name, const std::string& why) {
                refused.push_back(name);
                EXPECT_NE(why.find("lies outside"), std::string::npos) << why;
            };
            const std::string archive = dir.Path("names.zip");
            fs::remove(archive);
            w.SetZipName(archive);
            for (const std::string& item : k.list)
                w.FilesList().push_back(files::NormalizeSeparators(item));
            w.ZipFiles();
            Names stored;
            for (std::string name : EntryNames(archive)) {
                std::replace(name.begin(), name.end(), files::PathDelim, '/');
                stored.push_back(name);
            }
            std::sort(stored.begin(), stored.end());
            EXPECT_EQ(stored, k.stored);
            Names expected;
            for (const std::string& name : k.refused)
                expected.push_back(files::NormalizeSeparators(name));
            EXPECT_EQ(refused, expected);
        });
    }

    // Freshening with recursion below a relative root finds the entries of subfolders.
    const std::string archive = dir.Path("fresh.zip");
    BuildStoredArchive(archive, {{"a.txt", "old a", ""}, {"d/s/b.txt", "old b", ""}});
    InFolder(dir.Dir(), [&] {
        TZipWriter w;
        w.SetRelativePaths(true);
        w.SetRootDir("rel");
        w.SetZipName(archive);
        w.SetZipAction(zaFreshen);
        w.FilesList() = {"*.txt"};
        EXPECT_EQ(w.ZipFiles(), 2);  // both files are newer than the 2021 entries
    });
    EXPECT_TRUE(ReadersAccept(archive, {{"a.txt", "a"}, {"d/s/b.txt", "b"}}));
}

#ifndef _WIN32
TEST_F(ZipInputs, NonAsciiNamesExtractUnderTheirNamesWithEveryReader) {
    const Names names = {"\xC3\xBCn\xC3\xAF.txt", "caf\xE2\x82\xAC.txt"};  // ünï.txt, caf€.txt
    for (const std::string& name : names) Put(name, "data of " + name);
    const std::string archive = rel + "names.zip";
    ASSERT_EQ(Zip(archive, names), 2);
    EXPECT_TRUE(ReadersAccept(
        archive, {{names[0], "data of " + names[0]}, {names[1], "data of " + names[1]}}));
    struct Extractor {
        const char* tool;
        const char* command;  // extracts the archive into the current folder
    };
    const Extractor extractors[] = {
        {"unzip", "unzip -q"},
        {"7z", "7z x -y"},
        {"bsdtar", "bsdtar -xf"},
    };
    for (const Extractor& x : extractors) {
        SCOPED_TRACE(x.tool);
        if (!HaveTool(x.tool)) {
            NoteMissing(x.tool);
            continue;
        }
        const std::string out = dir.MakeDir(std::string("out-") + x.tool);
        ASSERT_TRUE(ziptest::Run("cd " + Quote(out) + " && LC_ALL=C.UTF-8 " + x.command + " " +
                                 Quote(archive)));
        for (const std::string& name : names)
            EXPECT_EQ(ReadAll(out + "/" + name), "data of " + name) << name;
    }
}
#endif

#ifndef _WIN32
// A file name that is not UTF-8 (caf\xE9.txt, Latin-1) is stored as its bytes and read back as
// the same file: every update replaces its one entry, and unzip extracts it under its name.
TEST_F(ZipInputs, NameThatIsNotUtf8ReadsBackAsItsFile) {
    const std::string name = "caf\xE9.txt";
    const std::string archive = rel + "latin.zip";
    for (const char* data : {"first", "second", "third"}) {
        Put(name, data);
        EXPECT_EQ(Zip(archive, {name}), 1);
        EXPECT_EQ(EntryNames(archive), Names{name});
    }
    // Python reads bytes without bit 11 as code page 437.
    EXPECT_TRUE(ReadersAccept(archive, {{codepage::OemToChar(name), "third"}}));
    if (!HaveTool("unzip")) return NoteMissing("unzip");
    const std::string out = dir.MakeDir("out");
    ASSERT_TRUE(ziptest::Run("cd " + Quote(out) + " && unzip -q " + Quote(archive)));
    EXPECT_EQ(ReadAll(out + "/" + name), "third");
}
#endif

#ifndef _WIN32
// On Linux a\b.txt is a legal file name, but a backslash separates folders in the paths the
// program takes, as in a zip archive. Beside a/b.txt, looking up, opening, storing and deleting
// must all name one file; the file of the backslash is refused by name, and Dispose deletes a
// file only while it holds the bytes of its entry.
TEST_F(ZipInputs, NamesHoldingABackslashNeverMixUpTwoFiles) {
    const std::string backslash = Put("a\\b.txt", "backslash file");
    const std::string real = Put("a/b.txt", "the real file.");
    Put("c.txt", "c");
    struct Case {
        const char* what;
        Names list;
        bool dispose;
        bool storePaths;
        bool changedAfterReading;  // OnEndZip changes the file once it is compressed
        std::vector<Expected> entries;
        Names refused;  // reported through OnFileError
        bool realDeleted;
    } cases[] = {
        {"--dispose of the path as typed",
         {backslash, "c.txt"},
         true,
         false,
         false,
         {{"c.txt", "c"}},
         {backslash},
         false},
        {"-r --store-paths '*b.txt'",
         {"*b.txt"},
         false,
         true,
         false,
         {{"a/b.txt", "the real file."}},
         {backslash},
         false},
        {"--dispose of the real file",
         {real},
         true,
         false,
         false,
         {{"b.txt", "the real file."}},
         {},
         true},
        {"--dispose of a file changed once read",
         {real},
         true,
         false,
         true,
         {{"b.txt", "the real file."}},
         {real},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Put("a/b.txt", "the real file.");
        errors.clear();
        skipped.clear();
        const std::string archive = dir.Path("out.zip");
        fs::remove(archive);
        zip.SetDispose(k.dispose);
        zip.SetRelativePaths(k.storePaths);
        zip.SetStorePaths(k.storePaths);
        zip.OnEndZip = [&](TZipWriter&, const std::string& name, std::uint32_t, std::uint32_t,
                           std::uint32_t, std::uint64_t) {
            if (k.changedAfterReading) WriteAll(name, "changed once read");
        };
        Zip(archive, k.list);
        EXPECT_TRUE(ReadersAccept(archive, k.entries));
        EXPECT_EQ(errors, k.refused);
        EXPECT_EQ(ReadAll(backslash), "backslash file");
        EXPECT_EQ(fs::exists(real), !k.realDeleted);
        EXPECT_TRUE(skipped.empty());
    }
    zip.OnEndZip = nullptr;
}
#endif

// Two entries whose names differ only in letter case are two files on Linux and are kept; on
// Windows they would be one file, and the update is refused with both names.
TEST_F(ZipInputs, NamesDifferingOnlyInLetterCaseAreBothKeptOrBothNamedInTheError) {
    const std::string archive = rel + "case.zip";
    BuildStoredArchive(archive, {{"README.txt", "one", ""}, {"readme.TXT", "two", ""}});
    const std::string before = ReadAll(archive);
    Put("new.txt", "new");
#ifndef _WIN32
    EXPECT_EQ(Zip(archive, {"new.txt"}), 1);
    EXPECT_TRUE(
        ReadersAccept(archive, {{"README.txt", "one"}, {"readme.TXT", "two"}, {"new.txt", "new"}}));
#else
    try {
        Zip(archive, {"new.txt"});
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Duplicate Object index", 0), 0u) << message;
        EXPECT_NE(message.find("\"README.txt\""), std::string::npos) << message;
        EXPECT_NE(message.find("\"readme.TXT\""), std::string::npos) << message;
    }
    EXPECT_TRUE(ReadAll(archive) == before);
#endif
    EXPECT_TRUE(Leftovers(rel).empty());
}

#ifndef _WIN32
// Runs `body` as the account nobody in a child process (root reads and writes every file) and
// expects it to return true.
template <typename Body>
void AsNobody(Body body) {
    const bool root = geteuid() == 0;
    const pid_t child = root ? fork() : 0;
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        bool ok = false;
        try {
            ok = body();
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
        }
        if (root) _exit(ok ? 0 : 1);
        EXPECT_TRUE(ok);
        return;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result, 3: cannot become nobody";
}

TEST_F(ZipInputs, UpdateThroughALinkReplacesTheFileItPointsAt) {
    Put("a.txt", "a");
    const std::string real = dir.MakeDir("real") + files::PathDelim + "r.zip";
    ASSERT_EQ(Zip(real, {"a.txt"}), 1);
    const std::string link = rel + "link.zip";
    fs::create_symlink(real, link);
    Put("b.txt", "b");
    EXPECT_EQ(Zip(link, {"b.txt"}), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(ReadersAccept(real, {{"a.txt", "a"}, {"b.txt", "b"}}));
    EXPECT_TRUE(Leftovers(rel).empty());
    EXPECT_TRUE(Leftovers(dir.Path("real")).empty());

    // In a folder where no new file can be created, the update is refused and says why.
    fs::permissions(rel, fs::perms::all);
    fs::permissions(dir.Path("real"), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    fs::permissions(real, fs::perms::all);
    const std::string before = ReadAll(real);
    AsNobody([&] {
        try {
            Zip(link, {"a.txt"});
        } catch (const EFCreateError& e) {
            const std::string message = e.what();
            return message.find("no new file can be created") != std::string::npos &&
                   message.find(dir.Path("real")) != std::string::npos;
        }
        return false;
    });
    EXPECT_TRUE(ReadAll(real) == before);
    EXPECT_TRUE(Leftovers(dir.Path("real")).empty());
}
#endif

}  // namespace
