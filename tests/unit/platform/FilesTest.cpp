/*
 * Checks path handling, DOS time stamps, folder listings, whole-file reads and atomic writes
 * against real files. The path and time tests compare results with tables of literals. The others
 * build files in a temporary folder of their own and then ask the library what it sees. Two things
 * reach beyond one test's folder and matter for order: the process's current folder, and the fault
 * hook of the atomic writer, which has to be cleared again before later writes. Links, pipes and
 * permission bits are tried only outside Windows.
 */
#include "platform/AtomicFile.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "TempFolder.h"
#include "platform/Exception.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace files;

namespace {

// "/" in the expectations below stands for the platform separator.
std::string Native(std::string path) {
    // On Linux the separator already is "/", so this changes nothing there; on Windows "a/b"
    // becomes "a\b".
    std::replace(path.begin(), path.end(), '/', PathDelim);
    return path;
}

// The result points into the given vector, so it holds only while that vector lives unchanged. A
// name that is not there gives null, and case counts in the comparison.
const TDirEntry* Find(const std::vector<TDirEntry>& entries, const std::string& name) {
    for (const TDirEntry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Sorted because a file system promises no order for its entries; the expected lists in the tests
// must be sorted too.
std::vector<std::string> Names(const std::vector<TDirEntry>& entries) {
    std::vector<std::string> names;
    for (const TDirEntry& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Files, SplitsPathsAtEitherSlash) {
    struct Case {
        std::string path, name, dir, withDelim, ext;
    };
    // The folder of "/c" keeps its slash, since without it the root would become an empty path. A
    // dot in a folder name starts no extension ("a.d/name" has none), and of several dots the last
    // one counts. Backslashes come back as they were, not converted.
    const Case cases[] = {
        {"a/b/c.txt", "c.txt", "a/b", "a/b/", ".txt"},
        {"a\\b\\c.txt", "c.txt", "a\\b", "a\\b\\", ".txt"},
        {"c.txt", "c.txt", "", "", ".txt"},
        {"/c", "c", "/", "/", ""},
        {"a/b/", "", "a/b", "a/b/", ""},
        {"a.d/name", "name", "a.d", "a.d/", ""},
        {"arc.tar.gz", "arc.tar.gz", "", "", ".gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFileDir(c.path), c.dir);
        EXPECT_EQ(ExtractFilePath(c.path), c.withDelim);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
    // An empty path stays empty: a delimiter added to it would turn "here" into the root.
    EXPECT_EQ(IncludeTrailingDelimiter(""), "");
    EXPECT_EQ(IncludeTrailingDelimiter("out"), Native("out/"));
    EXPECT_EQ(IncludeTrailingDelimiter("out/"), "out/");
    // A closing backslash counts as a delimiter on Linux as well, so no second one is added.
    EXPECT_EQ(IncludeTrailingDelimiter("out\\"), "out\\");
    EXPECT_EQ(NormalizeSeparators("clean\\a/b"), Native("clean/a/b"));
}

// FullPathFrom gives the same against a folder named, whatever folder is current.
TEST(Files, FullPathExpandsByNameAgainstTheCurrentFolderOrAGivenOne) {
    TempFolder temp, elsewhere;
    InCurrentFolder inTemp(temp.Path());
    // Read back from the system instead of taken from temp, as the two spellings can differ, for
    // example when a link leads to the folder.
    std::string here = IncludeTrailingDelimiter(CurrentDir());
#ifdef _WIN32
    const std::string root = "C:\\";
#else
    const std::string root = "/";
#endif
    struct Case {
        std::string path, expected;
    };
    // Expansion works on the text alone: "missing/../y.txt" loses "missing/.." although no such
    // folder exists. Doubled slashes and "." vanish, a closing slash stays, and an empty path is
    // not turned into the current folder.
    const Case cases[] = {
        {root + "a/b/../c", root + Native("a/c")},
        {root + "a/./b/", root + Native("a/b/")},
        {root + "a//b", root + Native("a/b")},
        {"rel/x", here + Native("rel/x")},
        {"output\\", here + Native("output/")},
        {"missing/../y.txt", here + "y.txt"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FullPath(c.path), c.expected) << c.path;
    // From here the current folder is another one, so a relative case that still gives a path
    // below the first folder shows that only the folder passed in was used.
    InCurrentFolder inElsewhere(elsewhere.Path());
    for (const Case& c : cases) EXPECT_EQ(FullPathFrom(here, c.path), c.expected) << c.path;
#ifdef _WIN32
    EXPECT_EQ(FullPathFrom("D:\\p\\", "\\x"), "D:\\x");  // from the root of the folder's drive
    // A drive letter without a slash means a path relative to the folder on that drive. The
    // letters match without regard to case, and the result carries the folder's "D:".
    EXPECT_EQ(FullPathFrom("D:\\p\\", "d:x"), "D:\\p\\x");
    EXPECT_EQ(FullPathFrom("D:\\p\\", "\\\\srv\\s\\x"), "\\\\srv\\s\\x");
#endif
}

TEST(Files, DosDateTimePacksAndPinsTheRange) {
    // The date is in the upper 16 bits: years since 1980 from bit 9, month from bit 5, then the
    // day. The first of January 1980 is therefore 0 + 32 + 1 = 0x21, with a time of zero.
    EXPECT_EQ(DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0), 0x00210000u);
    // The date is 41 * 512 + 3 * 32 + 4 = 0x5264. The time is 5 * 2048 + 6 * 32 + 4 = 0x28C4,
    // where the last 4 is second 9 halved, as the format counts in steps of two seconds.
    EXPECT_EQ(DosDateTimeFromLocal(2021, 3, 4, 5, 6, 9), 0x526428C4u);  // odd second rounds down
    EXPECT_EQ(DosDateTimeFromLocal(1970, 6, 1, 12, 0, 0), 0x00210000u);
    // Seven bits of year end at 1980 + 127 = 2107, so a later moment is pinned to the last one
    // that can be stored and does not wrap round to an early year.
    EXPECT_EQ(DosDateTimeFromLocal(2200, 1, 1, 0, 0, 0),
              DosDateTimeFromLocal(2107, 12, 31, 23, 59, 58));
}

TEST(Files, ListsEntriesWithAttributesSizeAndTime) {
    TempFolder temp;
    WriteFileAtomically(temp / "plain.txt", "12345");
    ASSERT_TRUE(ForceDirectories(temp / "sub"));
    std::time_t now = std::time(nullptr);

    std::vector<TDirEntry> entries = ListDirectory(temp.Path());
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"plain.txt", "sub"}));
    const TDirEntry* plain = Find(entries, "plain.txt");
    ASSERT_TRUE(plain);
    // Compared as a whole, so any further attribute bit on an ordinary file fails the test too.
    EXPECT_EQ(plain->attributes, std::uint32_t(faArchive));
    EXPECT_EQ(plain->size, 5u);
    EXPECT_TRUE(Find(entries, "sub")->attributes & faDirectory);

    // Written just now, in local time.
    std::tm local = *std::localtime(&now);
    // For a date of 0x5264, the shift by 9 gives 41, that is 2021, and the shift by 5 masked with
    // 15 gives month 3. On the other side, std::tm counts years from 1900 and months from 0.
    std::uint32_t date = plain->dosDateTime >> 16;
    EXPECT_EQ(int(date >> 9) + 1980, local.tm_year + 1900);
    EXPECT_EQ(int((date >> 5) & 15), local.tm_mon + 1);

    TDirEntry info{};
    ASSERT_TRUE(GetEntryInfo(temp / "plain.txt", info));
    EXPECT_EQ(info.name, "plain.txt");
    EXPECT_EQ(info.dosDateTime, plain->dosDateTime);
    // Asking about one missing entry is an ordinary question answered with false, whereas listing
    // a missing folder throws, as the next step shows.
    EXPECT_FALSE(GetEntryInfo(temp / "nothing", info));

    try {
        ListDirectory(temp / "nothing");
        FAIL() << "a missing folder was listed";
    } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find(temp / "nothing"), std::string::npos) << e.Message();
    }
}

#ifndef _WIN32
TEST(Files, LinuxAttributesAndOddEntries) {
    TempFolder temp;
    WriteFileAtomically(temp / "locked", "x");
    // A mode without write bits is what has to show up as faReadOnly; the leading dot of the next
    // file is what makes it faHidden.
    chmod((temp / "locked").c_str(), 0444);
    WriteFileAtomically(temp / ".hidden", "x");
    WriteFileAtomically(temp / "target", "123");
    ASSERT_EQ(symlink((temp / "target").c_str(), (temp / "filelink").c_str()), 0);
    ASSERT_TRUE(ForceDirectories(temp / "dir"));
    ASSERT_EQ(symlink((temp / "dir").c_str(), (temp / "dirlink").c_str()), 0);
    ASSERT_EQ(symlink((temp / "gone").c_str(), (temp / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);

    // 2021-03-04 05:06:08 local time.
    std::tm when{};
    when.tm_year = 121, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 5, when.tm_min = 6,
    when.tm_sec = 8;
    // Lets mktime find out whether daylight saving time applied on that day; a fixed 0 could move
    // the hour by one in some time zones.
    when.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    // The second of the two times is the modification time, the one the listing is compared with
    // below.
    ASSERT_EQ(utimensat(AT_FDCWD, (temp / "target").c_str(), times, 0), 0);

    std::vector<TDirEntry> entries = ListDirectory(temp.Path());
    // Only files, real folders and links to files are listed. The link to a folder, the link to
    // nothing and the pipe are left out without an error.
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{".hidden", "dir", "filelink", "locked", "target"}));
    EXPECT_EQ(Find(entries, "locked")->attributes, std::uint32_t(faArchive | faReadOnly));
    EXPECT_EQ(Find(entries, ".hidden")->attributes, std::uint32_t(faArchive | faHidden));
    EXPECT_EQ(Find(entries, "dir")->attributes, std::uint32_t(faDirectory));
    const TDirEntry* link = Find(entries, "filelink");
    EXPECT_EQ(link->attributes, std::uint32_t(faArchive));
    // Size and time are those of the target "123", not of the link, whose own size would be the
    // length of the path it holds.
    EXPECT_EQ(link->size, 3u);
    EXPECT_EQ(link->dosDateTime, 0x526428C4u);
    EXPECT_EQ(Find(entries, "target")->dosDateTime, 0x526428C4u);
}
#endif

TEST(Files, WholeFileReadAndAtomicWrite) {
    TempFolder temp;
    const std::string path = temp / "data.bin";
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The line break and the byte 0xFF show that nothing is translated on the way.
    const std::string bytes("line\r\n\0\xff end", 12);
    WriteFileAtomically(path, bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    WriteFileAtomically(path, "second");
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(DirectoryExists(path));

    // A write that fails before the rename leaves the old file and no temporary file.
    SetAtomicFaultHook(
        [](TAtomicStep step, const std::string&) { return step == TAtomicStep::Rename; });
    // The hook answers true for the rename step alone, which makes that step fail after the new
    // content has been written beside the old file.
    EXPECT_THROW(WriteFileAtomically(path, "third"), EInOutError);
    // The hook is shared by the whole process. The check above is an EXPECT and not an ASSERT so
    // that this line runs even if it fails.
    SetAtomicFaultHook(nullptr);
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_EQ(Names(ListDirectory(temp.Path())), std::vector<std::string>{"data.bin"});

    const std::string missing = temp / Native("no/such/file");
    try {
        ReadFileBytes(missing);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
    }
    try {
        WriteFileAtomically(missing, "x");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
    }
}

// A text the program reads whole is a regular file within its limit: a pipe is refused before
// it is opened (the open would block), a device that never ends and a file too large are refused
// without taking their size in memory.
TEST(Files, ATextFileIsARegularFileWithinItsLimit) {
    TempFolder temp;
    WriteFileAtomically(temp / "ten", "0123456789");
    EXPECT_EQ(ReadTextFile(temp / "ten", 10), "0123456789");
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9, with an
    // error and not with a shortened text.
    EXPECT_THROW(ReadTextFile(temp / "ten", 9), EInOutError);
    EXPECT_THROW(ReadTextFile(temp / "missing", 10), EFOpenError);
#ifndef _WIN32
    ASSERT_EQ(mkfifo((temp / "pipe").c_str(), 0600), 0);
    // The device reports a size of 0, so a check of the size alone would let it through; the kind
    // of file has to be looked at.
    for (const std::string& odd : {temp / "pipe", std::string("/dev/zero")}) {
        try {
            ReadTextFile(odd, 1 << 20);
            ADD_FAILURE() << odd << " was read";
        } catch (const EFOpenError& e) {
            EXPECT_NE(e.Message().find("\"" + odd + "\". It is not a regular file"),
                      std::string::npos)
                << e.Message();
        }
    }
    // A link to a file is that file.
    ASSERT_EQ(symlink((temp / "ten").c_str(), (temp / "link").c_str()), 0);
    EXPECT_EQ(ReadTextFile(temp / "link", 10), "0123456789");
#endif
}

TEST(Files, ForceDirectoriesCreatesParentsAndDeleteRename) {
    TempFolder temp;
    EXPECT_TRUE(ForceDirectories(temp / Native("a/b/c/")));
    EXPECT_TRUE(DirectoryExists(temp / Native("a/b/c")));
    EXPECT_TRUE(ForceDirectories(temp / "a"));
    // Either slash separates, also on Linux (paths from settings written on Windows).
    WriteFileAtomically(temp / "a\\b\\c\\w.txt", "z");
    EXPECT_EQ(ReadFileBytes(temp / "a/b/c/w.txt"), "z");
    EXPECT_TRUE(FileExists(temp / "a\\b/c\\w.txt"));
    EXPECT_TRUE(DirectoryExists(temp / "a\\b"));
    WriteFileAtomically(temp / "file", "x");
    // A regular file stands where a parent folder is needed; that is answered with false, not with
    // an exception.
    EXPECT_FALSE(ForceDirectories(temp / Native("file/sub")));

    WriteFileAtomically(temp / "other", "y");
    // "file" exists already, so this also shows that a rename replaces its target.
    EXPECT_TRUE(RenameFile(temp / "other", temp / "file"));
    EXPECT_EQ(ReadFileBytes(temp / "file"), "y");
    EXPECT_TRUE(DeleteFile(temp / "file"));
    EXPECT_FALSE(DeleteFile(temp / "file"));
    EXPECT_FALSE(FileExists(temp / "file"));
}

TEST(Files, ProgramAndTempFolders) {
    EXPECT_TRUE(FileExists(ProgramPath())) << ProgramPath();
    // Adding the bare file name gives the full path again, so the program's folder has to end in a
    // delimiter, as the temporary folder below does.
    EXPECT_EQ(ProgramDir() + ExtractFileName(ProgramPath()), ProgramPath());
    EXPECT_TRUE(DirectoryExists(TempDir()));
    EXPECT_EQ(TempDir().back(), PathDelim);
}
