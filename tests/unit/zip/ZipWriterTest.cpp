// The zip writer over the real file system: new archives, updates in place, selection events,
// path switches and the hand-over of the written directory to the reader side. Every archive
// it makes is checked with the readers users have.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ZipWriterTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/UiSeams.h"
#include "zip/Crc32.h"
#include "zip/EntryName.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace ziptest;

namespace {

using Names = std::vector<std::string>;

class ZipWriter : public WriterFixture {
protected:
    // The four files of one outer-package volume; the additional file lies in another folder.
    void PutVolumeFiles() {
        volume = Pseudorandom(150000, 11);
        nfo = std::string(3000, ' ') + "Release notes\r\n";
        diz = "Release [01/01]\r\n";
        Put("cvt-dr.arj", volume);
        Put("corvath98.nfo", nfo);
        Put("file_id.diz", diz);
        additional = dir.Write("other/readme.txt", "read me\r\n");
    }
    Names VolumeList() const { return {"cvt-dr.arj", "corvath98.nfo", "file_id.diz", additional}; }

    std::string volume, nfo, diz, additional;
};

TEST_F(ZipWriter, OuterPackageVolumeGetsFourBareEntriesInOrder) {
    PutVolumeFiles();
    const std::string archive = rel + "cvt-dr01.zip";
    EXPECT_EQ(Zip(archive, VolumeList()), 4);

    EXPECT_EQ(EntryNames(archive),
              (Names{"cvt-dr.arj", "corvath98.nfo", "file_id.diz", "readme.txt"}));
    EXPECT_TRUE(ReadersAccept(archive, {{"cvt-dr.arj", volume},
                                        {"corvath98.nfo", nfo},
                                        {"file_id.diz", diz},
                                        {"readme.txt", "read me\r\n"}}));
    ASSERT_FALSE(totals.empty());
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_GE(totals.front(), 0);
    EXPECT_EQ(totals.back(), 100);
    EXPECT_TRUE(missing.empty());

    // The component now lists what it wrote, as a fresh reader of the file does.
    ASSERT_EQ(zip.EntryCount(), 4);
    TZipReader fresh;
    fresh.SetZipName(archive);
    fresh.OpenArchive();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TZipHeaderInfo& mine = zip.Entry(i);
        const TZipHeaderInfo& read = fresh.Entry(i);
        EXPECT_EQ(mine.FullName(), read.FullName());
        EXPECT_EQ(mine.RelativeOffset, read.RelativeOffset);
        EXPECT_EQ(mine.CentralOffset, read.CentralOffset);
        EXPECT_EQ(mine.Crc32, read.Crc32);
        EXPECT_EQ(mine.CompressedSize, read.CompressedSize);
        EXPECT_EQ(mine.UncompressedSize, read.UncompressedSize);
        EXPECT_EQ(mine.CompressionMethod, read.CompressionMethod);
        EXPECT_EQ(mine.InternalAttributes, read.InternalAttributes);
        EXPECT_EQ(mine.ExternalAttributes, read.ExternalAttributes);
        EXPECT_EQ(read.VersionMadeBy, OwnVersionMadeBy);
        EXPECT_EQ(read.GeneralPurposeFlags, 0);
    }
    EXPECT_EQ(fresh.Entry(0).InternalAttributes, 0);  // random bytes
    EXPECT_EQ(fresh.Entry(1).InternalAttributes, 1);
    EXPECT_EQ(fresh.EndCentral().TotalEntries, 4);
    EXPECT_EQ(zip.EndCentral().CentralDirectoryOffset, fresh.EndCentral().CentralDirectoryOffset);
    EXPECT_TRUE(Leftovers(rel).empty());
}

// Written without the rename: the archive is not there until Commit, which puts the same bytes
// in place as ZipFiles does; a zip dropped uncommitted leaves nothing behind.
TEST_F(ZipWriter, UncommittedZipIsInPlaceOnlyOnceCommitted) {
    PutVolumeFiles();
    const std::string inTurn = rel + "cvt-dr01.zip";
    ASSERT_EQ(Zip(inTurn, VolumeList()), 4);

    const std::string archive = rel + "cvt-dr02.zip";
    for (bool commit : {false, true}) {
        zip.SetZipName(archive);
        zip.FilesList() = VolumeList();
        std::unique_ptr<files::TAtomicFile> written = zip.ZipFilesUncommitted();
        const std::string temp = written->Path();
        EXPECT_TRUE(files::FileExists(temp));
        EXPECT_FALSE(files::FileExists(archive));
        if (commit)
            written->Commit();
        else
            written.reset();
        EXPECT_FALSE(files::FileExists(temp));
        EXPECT_EQ(files::FileExists(archive), commit);
    }
    EXPECT_EQ(files::ReadFileBytes(archive), files::ReadFileBytes(inTurn));
}

TEST_F(ZipWriter, WriterUsedBeforeMakesEachArchiveAsAFreshOneDoes) {
    // A writer makes archive after archive (each worker of the outer build does), and the
    // settings may change between them: each archive has the bytes a new writer gives it.
    std::string text;
    for (int line = 0; text.size() < 200000; ++line)
        text += "line " + std::to_string(line % 97) + " of the release notes\r\n";
    Put("notes.txt", text);
    Put("noise.bin", Pseudorandom(70000, 5));
    const Names list = {"notes.txt", "noise.bin"};
    const struct {
        int level;
        bool store;
    } settings[] = {{9, false}, {1, false}, {0, false}, {9, true}, {6, false}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.level);
        zip.SetPackLevel(setting.level);
        zip.SetStoreOnly(setting.store);
        files::DeleteFile(rel + "again.zip");
        files::DeleteFile(rel + "fresh.zip");
        ASSERT_EQ(Zip(rel + "again.zip", list), 2);
        TZipWriter fresh;
        fresh.SetOptions(zip.Options());
        fresh.SetRootDir(rel);
        fresh.SetZipName(rel + "fresh.zip");
        fresh.FilesList() = list;
        ASSERT_EQ(fresh.ZipFiles(), 2);
        EXPECT_TRUE(files::ReadFileBytes(rel + "again.zip") ==
                    files::ReadFileBytes(rel + "fresh.zip"));
    }
}

TEST_F(ZipWriter, SameCallAgainReplacesEveryEntryAtItsPlaceAndKeepsTheOthers) {
    PutVolumeFiles();
    Put("keep.txt", "kept as it was");
    const std::string archive = rel + "cvt-dr01.zip";
    ASSERT_EQ(Zip(archive, {"cvt-dr.arj", "keep.txt", "corvath98.nfo"}), 3);
    const std::uint32_t keptCrc = zip.Entry(1).Crc32;

    volume = Pseudorandom(90000, 12);
    Put("cvt-dr.arj", volume);
    nfo = "new notes";
    Put("corvath98.nfo", nfo);
    std::filesystem::remove(rel + "keep.txt");
    EXPECT_EQ(Zip(archive, VolumeList()), 4);

    EXPECT_EQ(EntryNames(archive),
              (Names{"cvt-dr.arj", "keep.txt", "corvath98.nfo", "file_id.diz", "readme.txt"}));
    EXPECT_TRUE(ReadersAccept(archive, {{"cvt-dr.arj", volume},
                                        {"keep.txt", "kept as it was"},
                                        {"corvath98.nfo", nfo},
                                        {"file_id.diz", diz},
                                        {"readme.txt", "read me\r\n"}}));
    EXPECT_EQ(zip.Entry(1).Crc32, keptCrc);
    EXPECT_EQ(totals.back(), 100);
    EXPECT_TRUE(Leftovers(rel).empty());
}

TEST_F(ZipWriter, ArchiveReplacedAtTheSameSizeAndTimeIsReadAgainBeforeAnUpdate) {
    namespace fs = std::filesystem;
    Put("a.txt", std::string(300, 'a'));
    Put("b.txt", "b");
    const std::string archive = rel + "r.zip";
    ASSERT_EQ(Zip(archive, {"a.txt", "b.txt"}), 2);
    const TZipHeaderInfo* own = &zip.Entry(0);
    zip.OpenArchive();  // the component's own result is not read again
    EXPECT_EQ(&zip.Entry(0), own);
    zip.CloseArchive();

    // Another program puts a different archive of the same size and last-write time in its
    // place; its entries lie at other offsets than those the component still holds.
    const std::uint64_t size = fs::file_size(archive);
    constexpr std::uint64_t recordBytes =
        2 * (30 + 5) + 2 * (46 + 5) + 22;  // two 5-byte names, no comments
    ASSERT_GT(size, recordBytes + 1);
    const std::string p(static_cast<std::size_t>(size - recordBytes - 1), 'p');
    const std::string replacement = dir.Path("replacement.zip");
    BuildStoredArchive(replacement, {{"p.txt", p, ""}, {"q.txt", "q", ""}});
    ASSERT_EQ(fs::file_size(replacement), size);
    fs::last_write_time(replacement, fs::last_write_time(archive));
    fs::rename(replacement, archive);

    Put("c.txt", "c");
    EXPECT_EQ(Zip(archive, {"c.txt"}), 1);
    EXPECT_EQ(EntryNames(archive), (Names{"p.txt", "q.txt", "c.txt"}));
    EXPECT_TRUE(ReadersAccept(archive, {{"p.txt", p}, {"q.txt", "q"}, {"c.txt", "c"}}));
}

// Where letter case does not tell files apart (Windows) a name in other case is the same file
// and replaces its entry, taking the new case; where it does (Linux) it is another file, and
// both are kept. Either way the file left out, not the entry kept, is the one reported.
TEST_F(ZipWriter, NameDifferingOnlyInCaseReplacesTheEntryOnlyWhereCaseIsIgnored) {
    const std::string old = dir.Write("old/README.TXT", "old");
    const std::string archive = rel + "a.zip";
    ASSERT_EQ(Zip(archive, {old}), 1);
    Put("readme.txt", "new");
    EXPECT_EQ(Zip(archive, {"readme.txt"}), 1);
#ifdef _WIN32
    EXPECT_EQ(EntryNames(archive), Names{"readme.txt"});
    EXPECT_TRUE(ReadersAccept(archive, {{"readme.txt", "new"}}));
#else
    EXPECT_EQ(EntryNames(archive), (Names{"README.TXT", "readme.txt"}));
    EXPECT_TRUE(ReadersAccept(archive, {{"README.TXT", "old"}, {"readme.txt", "new"}}));
#endif
    // The first of two files of one name replaces the entry, the second is reported.
    const std::string other = dir.Write("other/README.TXT", "other");
    EXPECT_EQ(Zip(archive, {other, old}), 1);
    EXPECT_EQ(skippedNames, Names{"README.TXT"});
    EXPECT_EQ(skippedFiles, Names{old});
}

TEST_F(ZipWriter, MissingFilesAreReportedAndLeftOut) {
    PutVolumeFiles();
    std::filesystem::remove(additional);
    const std::string archive = rel + "v.zip";
    EXPECT_EQ(Zip(archive, VolumeList()), 3);
    EXPECT_EQ(missing, Names{additional});
    EXPECT_EQ(EntryNames(archive), (Names{"cvt-dr.arj", "corvath98.nfo", "file_id.diz"}));
    EXPECT_EQ(totals.back(), 100);

    // Nothing at all to add and no archive yet: the bare end record, still a valid archive.
    const std::string empty = rel + "empty.zip";
    missing.clear();
    EXPECT_EQ(Zip(empty, {"none.arj", "", rel + "gone.txt"}), 0);
    EXPECT_EQ(missing, (Names{rel + "none.arj", rel, rel + "gone.txt"}));
    EXPECT_EQ(ReadAll(empty), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_TRUE(ReadersAccept(empty, {}));
}

TEST_F(ZipWriter, EmptyListRewritesTheArchiveUnchanged) {
    PutVolumeFiles();
    const std::string archive = rel + "v.zip";
    ASSERT_EQ(Zip(archive, VolumeList()), 4);
    const std::string before = ReadAll(archive);
    bool started = false;
    zip.OnStartZipInfo = [&](TZipWriter&, int, std::int64_t, TEndCentral&, bool&) {
        started = true;
    };
    EXPECT_EQ(Zip(archive, {}), 0);
    EXPECT_FALSE(started);
    EXPECT_EQ(ReadAll(archive), before);
}

TEST_F(ZipWriter, SecondFileOfTheSameNameIsSkippedAndReported) {
    const std::string first = dir.Write("a/x.txt", "first");
    const std::string second = dir.Write("b/x.txt", "second");
    const std::string archive = rel + "x.zip";
    EXPECT_EQ(Zip(archive, {first, second}), 1);
    EXPECT_EQ(skipped, std::vector<TSkipReason>{srDuplicateName});
    EXPECT_EQ(skippedNames, Names{"x.txt"});
    EXPECT_EQ(skippedFiles, Names{second});
    EXPECT_TRUE(ReadersAccept(archive, {{"x.txt", "first"}}));
}

TEST_F(ZipWriter, UpdatedArchiveKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "file permissions are POSIX ones here";
#else
    namespace fs = std::filesystem;
    Put("a.txt", "a");
    const std::string archive = rel + "perm.zip";
    ASSERT_EQ(Zip(archive, {"a.txt"}), 1);
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(archive, chosen);
    EXPECT_EQ(Zip(archive, {"a.txt"}), 1);
    EXPECT_EQ(fs::status(archive).permissions(), chosen);
#endif
}

TEST_F(ZipWriter, UnreadableFileIsLeftOutAndReported) {
#ifdef _WIN32
    GTEST_SKIP() << "file permissions are POSIX ones here";
#else
    Put("a.txt", "aaaa");
    const std::string locked = Put("locked.txt", "secret");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::string archive = rel + "l.zip";
    std::vector<std::string> reported;
    zip.OnFileError = [&](TZipWriter&, const std::string& name, const std::string& message) {
        if (name == locked && message.find(locked) != std::string::npos &&
            message.find(std::strerror(EACCES)) != std::string::npos)
            reported.push_back(name);
    };
    // Root reads every file, so the call runs as nobody in a child process.
    const bool root = geteuid() == 0;
    if (root) std::filesystem::permissions(rel, std::filesystem::perms::all);
    const pid_t child = root ? fork() : 0;
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const int added = Zip(archive, {"a.txt", "locked.txt"});
        // It is no missing file; its size stays in the total.
        const bool ok = added == 1 && missing.empty() && reported == Names{locked} &&
                        !totals.empty() && totals.back() < 100;
        if (root) _exit(ok ? 0 : 1);
        EXPECT_TRUE(ok) << "reported through OnFileError with the system's reason";
    } else {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result, 3: cannot become nobody";
    }
    EXPECT_TRUE(ReadersAccept(archive, {{"a.txt", "aaaa"}}));
#endif
}

TEST_F(ZipWriter, WildcardWithRecurseNeverSelectsTheArchive) {
    Put("a.txt", "a");
    Put("sub/b.txt", "b");
    Put("c.dat", "c");
    const std::string archive = rel + "all.zip";
    zip.SetStorePaths(true);
    zip.SetRelativePaths(true);
    EXPECT_EQ(Zip(archive, {"*"}), 3);
    // Again with the archive present: it is not among the files found.
    EXPECT_EQ(Zip(archive, {"*"}), 3);
    Names names = EntryNames(archive);
    std::sort(names.begin(), names.end());
    const std::string sub = std::string("sub") + files::PathDelim + "b.txt";
    EXPECT_EQ(names, (Names{"a.txt", "c.dat", sub}));
    EXPECT_TRUE(skipped.empty());
}

TEST_F(ZipWriter, StoredPathsMatchTheirEntriesOnUpdate) {
    Put("sub/deep/a.txt", "one");
    const std::string archive = dir.Path("paths.zip");
    zip.SetStorePaths(true);
    ASSERT_EQ(Zip(archive, {rel + "sub/deep/a.txt"}), 1);
    Put("sub/deep/a.txt", "two");
    EXPECT_EQ(Zip(archive, {rel + "sub/deep/a.txt"}), 1);
    EXPECT_TRUE(skipped.empty());
    // Without RelativePaths the whole folder is stored, less its leading separator or drive.
    std::string stored = files::NormalizeSeparators(files::ExtractFilePath(rel) + "sub/deep/a.txt");
    stored = stored.substr(stored[1] == ':' ? 3 : 1);
    for (char& c : stored)
        if (c == '\\') c = '/';
    EXPECT_TRUE(ReadersAccept(archive, {{stored, "two"}}));
}

TEST_F(ZipWriter, PathSwitchesAreTied) {
    TZipWriter w;
    w.SetRelativePaths(true);
    EXPECT_TRUE(w.StorePaths());
    EXPECT_TRUE(w.Recurse());
    w.SetStoreVolumes(true);
    w.SetStorePaths(false);
    EXPECT_FALSE(w.RelativePaths());
    EXPECT_FALSE(w.StoreVolumes());
    EXPECT_TRUE(w.Recurse());
    w.SetStoreVolumes(true);
    EXPECT_TRUE(w.StorePaths());
    EXPECT_FALSE(w.RelativePaths());
}

TEST_F(ZipWriter, UpdateAndFreshenReplaceOnlyWithNewerFiles) {
    const std::string a = Put("a.txt", "old a");
    const std::string b = Put("b.txt", "old b");
    const std::string archive = rel + "u.zip";
    ASSERT_EQ(Zip(archive, {"a.txt", "b.txt"}), 2);
    const auto later = std::filesystem::last_write_time(a) + std::chrono::hours(1);
    Put("a.txt", "new a");
    std::filesystem::last_write_time(a, later);
    Put("b.txt", "new b");
    std::filesystem::last_write_time(b, later - std::chrono::hours(2));
    Put("c.txt", "c");

    // A fresh component freshens too: the archive's entries are known before the selection.
    TZipWriter fresh;
    fresh.SetRootDir(rel);
    fresh.SetZipName(archive);
    fresh.SetZipAction(zaFreshen);
    fresh.FilesList() = {"a.txt", "b.txt", "c.txt"};
    EXPECT_EQ(fresh.ZipFiles(), 1);
    EXPECT_TRUE(ReadersAccept(archive, {{"a.txt", "new a"}, {"b.txt", "old b"}}));

    zip.SetZipAction(zaUpdate);
    zip.SetZipName("");  // forget the directory handed over before the other component's update
    std::vector<std::string> started;
    zip.OnStartZip = [&](TZipWriter&, const std::string& name, TZipHeaderInfo&, bool&) {
        started.push_back(name);
    };
    EXPECT_EQ(Zip(archive, {"a.txt", "b.txt", "c.txt"}), 1);
    EXPECT_EQ(started, Names{rel + "c.txt"});
    EXPECT_TRUE(ReadersAccept(archive, {{"a.txt", "new a"}, {"b.txt", "old b"}, {"c.txt", "c"}}));
}

// Dates the MS-DOS form cannot tell apart. A file of before 1980 (reproducible builds stamp
// theirs 1970) is stored at 1980-01-01 00:00:00, so a file still of before replaces such an
// entry when its bytes differ; an entry without a valid date (all zero) is older than any file.
TEST_F(ZipWriter, UpdateReplacesEntriesOfDatesBeforeTheMsDosCalendar) {
    namespace fs = std::filesystem;
    using namespace std::chrono;
    const auto at = [](int y) -> fs::file_time_type {
        return file_clock::from_sys(sys_seconds{sys_days{year{y} / 1 / 2}});
    };
    struct Case {
        const char* what;
        fs::file_time_type oldTime, newTime;
        const char* newData;
        bool zeroDate;  // the entry's date and time are patched to 0
        bool replaced;
    } cases[] = {
        {"a file of 1970 changed", at(1970), at(1970), "new a", false, true},
        {"a file of 1970 unchanged", at(1970), at(1970), "old a", false, false},
        {"a file of 1970 changed into one of 1975", at(1970), at(1975), "new a", false, true},
        {"a file of 1990 changed into one of 1970", at(1990), at(1970), "new a", false, false},
        {"an entry of date 0", at(2000), at(2000), "old a", true, true},
    };
    zip.SetZipAction(zaUpdate);
    const std::string archive = rel + "dates.zip";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string a = Put("a.txt", "old a");
        fs::last_write_time(a, k.oldTime);
        fs::remove(archive);
        ASSERT_EQ(Zip(archive, {"a.txt"}), 1);
        if (k.zeroDate) {
            std::string bytes = ReadAll(archive);
            Patch32(bytes, 10, 0);
            Patch32(bytes, bytes.size() - 22 - 46 - 5 + 12, 0);
            WriteAll(archive, bytes);
            zip.SetZipName("");
        }
        const std::string before = ReadAll(archive);
        Put("a.txt", k.newData);
        fs::last_write_time(a, k.newTime);
        EXPECT_EQ(Zip(archive, {"a.txt"}), k.replaced ? 1 : 0);
        if (k.replaced) {
            EXPECT_TRUE(ReadersAccept(archive, {{"a.txt", k.newData}}));
        } else {
            EXPECT_TRUE(ReadAll(archive) == before);
        }
    }
}

TEST_F(ZipWriter, EventsCanSkipFilesStopTheCallAndDisposeFiles) {
    const std::string a = Put("a.txt", "a");
    const std::string b = Put("b.txt", "b");
    const std::string c = Put("c.txt", "c");
    const std::string archive = rel + "e.zip";
    zip.OnStartZip = [](TZipWriter&, const std::string& name, TZipHeaderInfo& header, bool& skip) {
        skip = files::ExtractFileName(name) == "b.txt";
        header.SetFileComment("added by the handler");
    };
    zip.OnStartZipInfo = [](TZipWriter&, int files, std::int64_t total, TEndCentral& end, bool&) {
        EXPECT_EQ(files, 3);
        EXPECT_EQ(total, 3);
        end.SetZipComment("set by the handler");
    };
    std::vector<std::string> ended;
    zip.OnEndZip = [&](TZipWriter&, const std::string& name, std::uint32_t size,
                       std::uint32_t packed, std::uint32_t crc, std::uint64_t) {
        ended.push_back(files::ExtractFileName(name));
        EXPECT_EQ(size, 1u);
        EXPECT_EQ(packed, 1u);
        EXPECT_EQ(crc, Crc32Update(0, files::ExtractFileName(name) == "a.txt" ? "a" : "c", 1));
    };
    zip.SetDispose(true);
    zip.OnDisposeFile = [](TZipWriter&, const std::string& name, bool& skip) {
        skip = files::ExtractFileName(name) == "c.txt";
    };
    EXPECT_EQ(Zip(archive, {"a.txt", "b.txt", "c.txt"}), 2);
    EXPECT_EQ(ended, (Names{"a.txt", "c.txt"}));
    EXPECT_FALSE(files::FileExists(a));
    EXPECT_TRUE(files::FileExists(b));
    EXPECT_TRUE(files::FileExists(c));
    EXPECT_TRUE(ReadersAccept(
        archive, {{"a.txt", "a", "added by the handler"}, {"c.txt", "c", "added by the handler"}},
        "set by the handler"));
    EXPECT_EQ(totals.back(), 100);

    // StopNow ends the call before anything changes.
    const std::string before = ReadAll(archive);
    zip.OnStartZipInfo = [](TZipWriter&, int, std::int64_t, TEndCentral&, bool& stop) {
        stop = true;
    };
    try {
        Zip(archive, {"b.txt"});
        ADD_FAILURE() << "no exception";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User canceled Zip operation.");
    }
    EXPECT_EQ(ReadAll(archive), before);
    EXPECT_EQ(zip.EntryCount(), 2) << "the reader side keeps its view of the archive";
    EXPECT_TRUE(Leftovers(rel).empty());
}

int pumped = 0;

TEST_F(ZipWriter, ProgressIsReportedPerPieceAndMessagesHandledPerBlock) {
    Put("big.bin", Pseudorandom(300000, 5));
    Put("small.txt", "small");
    std::vector<int> files;
    zip.OnFilePercentDone = [&](TZipReader&, int percent) { files.push_back(percent); };
    ui::SetProcessMessages([] { ++pumped; });
    pumped = 0;
    EXPECT_EQ(Zip(rel + "p.zip", {"big.bin", "small.txt"}), 2);
    // 300,000 bytes are ten 32 KiB pieces; the small file is one piece at 100.
    EXPECT_EQ(files, (std::vector<int>{11, 22, 33, 44, 55, 66, 76, 87, 98, 100, 100}));
    EXPECT_EQ(totals.size(), 11u);
    EXPECT_EQ(totals.back(), 100);
    EXPECT_GE(pumped, 290) << "once per 1 KiB block written";

    pumped = 0;
    zip.SetDoProcessMessages(false);
    EXPECT_EQ(Zip(rel + "q.zip", {"big.bin"}), 1);
    EXPECT_EQ(pumped, 0);
    ui::SetProcessMessages(nullptr);
}

TEST_F(ZipWriter, FileGrowingPastTheSelectedTotalEndsTheCall) {
    const std::string grows = Put("grows.txt", "at first short");
    zip.OnStartZip = [&](TZipWriter&, const std::string&, TZipHeaderInfo&, bool&) {
        std::ofstream(grows, std::ios::app) << std::string(50000, 'x');
    };
    const std::string archive = rel + "g.zip";
    try {
        Zip(archive, {"grows.txt"});
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Total Done more than total", 0), 0u) << e.what();
    }
    EXPECT_FALSE(files::FileExists(archive));
    EXPECT_TRUE(Leftovers(rel).empty());
}

TEST_F(ZipWriter, LimitsOfTheFormatAreRefusedBeforeAnythingChanges) {
    // 65,534 entries fill an archive (a count of 65,535 is the ZIP64 marker); one more is
    // refused.
    std::vector<FixtureEntry> many(65534);
    // Names in their sorted order, so that the name lists grow at their ends.
    for (std::size_t i = 0; i < many.size(); ++i) many[i].name = std::to_string(100000 + i);
    const std::string archive = rel + "full.zip";
    BuildStoredArchive(archive, many);
    const std::string before = ReadAll(archive);
    Put("one-more.txt", "x");
    try {
        Zip(archive, {"one-more.txt"});
        ADD_FAILURE() << "no exception";
    } catch (const EZipFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("65,534 entries"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(ReadAll(archive) == before);

    // A file of 4 GiB (sparse, so it costs no disk) cannot be held at all.
    const std::string big = Put("big.bin", "");
    std::filesystem::resize_file(big, 4ull << 30);
    const std::string small = rel + "small.zip";
    Put("a.txt", "a");
    ASSERT_EQ(Zip(small, {"a.txt"}), 1);
    const std::string smallBefore = ReadAll(small);
    try {
        Zip(small, {"big.bin"});
        ADD_FAILURE() << "no exception";
    } catch (const EZipFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("4 GiB"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("big.bin"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(small), smallBefore);
    EXPECT_TRUE(Leftovers(rel).empty());
}

}  // namespace
