#include "packaging/OuterBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "../platform/RegistrySandbox.h"
#include "PackagingFakes.h"
#include "packaging/OuterVolume.h"
#include "packaging/Sfv.h"
#include "platform/Exception.h"
#include "zip/Crc32FileStream.h"
#include "zip/ZipTest.h"
#include "zip/ZipWriter.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const std::string Sep(1, files::PathDelim);

// The progress interface as a log of what the build reported, in order.
class FakeProgress final : public IOuterProgress {
public:
    void SetLabel(const std::string& text) override {
        labels.push_back(text);
        positionAtLabel.push_back(position);
    }
    void SetMaximum(std::int64_t value) override { maximum = value; }
    void SetPosition(std::int64_t value) override {
        position = value;
        if (onPosition) onPosition(value);
    }
    bool AbortRequested() override { return abort; }

    std::vector<std::string> labels;
    std::vector<std::int64_t> positionAtLabel;  // the position when each label was set
    std::int64_t maximum = -1;
    std::int64_t position = -1;
    bool abort = false;
    std::function<void(std::int64_t)> onPosition;
};

// A zip writer set as the build's, for zips a test puts in the build's way.
class OuterZip : public TZipWriter {
public:
    OuterZip() {
        SetOptions(OuterZipOptions());
        SetIncompleteZipMode(OuterIncompleteZipMode);
    }
};

class OuterBuildTest : public testing::Test {
protected:
    OuterBuildTest() : path(ArchiverPath::StandIns(), temp / "log.txt") {
        files::ForceDirectories(temp / "src");
        files::ForceDirectories(release);
        std::string data;
        for (int i = 0; i < 10000; ++i) data += char('a' + i * 7 % 26);
        files::WriteFileAtomically(temp / "src" + Sep + "setup.exe", data);
        files::WriteFileAtomically(temp / "extra.txt", "the additional file");
    }
    // Three volumes of 4 KiB at most: cvt-dr.rar, cvt-dr.r00, cvt-dr.r01.
    void MakeVolumes() {
        rar.createArchive(release, "cvt-dr", temp / "src", "-v4k", 0, 3, true);
        ASSERT_EQ(rar.volumeCount(), 3);
    }
    TOuterRelease Release(bool withOther = true) {
        return {release,
                "cvt-dr",
                "corvath98.nfo",
                "file_id.diz",
                {"NFO line 1", "", "NFO line 3"},
                {"diz"},
                withOther ? temp / "extra.txt" : ""};
    }
    // Both extras on: an SFV, and a file_id.diz of its own in each zip.
    TOuterRelease WithExtras() {
        TOuterRelease what = Release();
        what.writeSfv = what.diskNumbers = true;
        what.dizTemplate = {"[release-name  ] [disks]", "same on every disk"};
        what.tags = {{"release-name", "Some.Game"}};
        return what;
    }
    TOuterOutcome Build(const TOuterRelease& what) {
        return BuildOuterPackage(rar, what, progress, status);
    }
    std::vector<std::string> Entries(const std::string& zipName) {
        TZipReader reader;
        reader.SetZipName(release + zipName);
        reader.OpenArchive();
        std::vector<std::string> names;
        for (int i = 0; i < reader.EntryCount(); ++i) names.push_back(reader.Entry(i).FullName());
        return names;
    }
    std::vector<std::string> ReleaseFiles() {
        std::vector<std::string> names;
        for (const files::TDirEntry& entry : files::ListDirectory(release))
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    RegistrySandbox registry;
    TempFolder temp;
    std::string release = temp / "out" + Sep;
    ArchiverPath path;
    FakeStatus status;
    FakeDialogs dialogs;
    FakeProgress progress;
    OuterZip zip;
    TTableCompression rar{ArchiverTable("rar"), status, RegistrySandbox::UserKey()};
};

}  // namespace

TEST_F(OuterBuildTest, EachVolumeBecomesAZipWithTheTextsAndIsThenDeleted) {
    MakeVolumes();
    const std::string first = files::ReadFileBytes(release + "cvt-dr.rar");
    status.texts.clear();
    EXPECT_EQ(Build(Release()), TOuterOutcome::Done);

    EXPECT_EQ(ReleaseFiles(),
              (std::vector<std::string>{"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip"}));
    const char* volumes[] = {"cvt-dr.rar", "cvt-dr.r00", "cvt-dr.r01"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "cvt-dr0" + std::to_string(i + 1) + ".zip";
        EXPECT_EQ(Entries(name), (std::vector<std::string>{volumes[i], "corvath98.nfo",
                                                           "file_id.diz", "extra.txt"}));
        EXPECT_TRUE(TestZipArchive(release + name).problems.empty()) << name;
    }
    EXPECT_EQ(TestZipArchive(release + "cvt-dr01.zip", "cvt-dr.rar").keptEntry, first);
    // The texts byte for byte: CR LF between lines, nothing after the last.
    EXPECT_EQ(TestZipArchive(release + "cvt-dr02.zip", "corvath98.nfo").keptEntry,
              "NFO line 1\r\n\r\nNFO line 3");
    EXPECT_EQ(TestZipArchive(release + "cvt-dr02.zip", "file_id.diz").keptEntry, "diz");

    // 100 units a volume; the bar never goes back, and is full by the end.
    EXPECT_EQ(progress.maximum, 300);
    EXPECT_EQ(progress.labels,
              (std::vector<std::string>{"currently zipping disk cvt-dr01.zip",
                                        "currently zipping disk cvt-dr02.zip",
                                        "currently zipping disk cvt-dr03.zip", "done."}));
    EXPECT_TRUE(std::is_sorted(progress.positionAtLabel.begin(), progress.positionAtLabel.end()));
    EXPECT_EQ(progress.positionAtLabel.back(), 300);
    EXPECT_EQ(status.texts,
              (std::vector<std::string>{
                  "internal packager: preparing to zip the files to create the final release...",
                  "internal packager: currently zipping disk cvt-dr01.zip",
                  "internal packager: currently zipping disk cvt-dr02.zip",
                  "internal packager: currently zipping disk cvt-dr03.zip", "Ready..."}));
}

TEST_F(OuterBuildTest, WithoutAnAdditionalFileOrWithAMissingOneEachZipHoldsThree) {
    MakeVolumes();
    TOuterRelease what = Release(false);
    EXPECT_EQ(Build(what), TOuterOutcome::Done);
    EXPECT_EQ(Entries("cvt-dr03.zip"),
              (std::vector<std::string>{"cvt-dr.r01", "corvath98.nfo", "file_id.diz"}));

    MakeVolumes();
    what.otherFile = temp / "no-such-file.txt";
    EXPECT_EQ(Build(what), TOuterOutcome::Done);
    EXPECT_EQ(Entries("cvt-dr01.zip"),
              (std::vector<std::string>{"cvt-dr.rar", "corvath98.nfo", "file_id.diz"}));
}

TEST_F(OuterBuildTest, NoVolumeWritesAndRemovesTheTextsAndMakesNoZip) {
    bool textsSeen = false;
    progress.onPosition = [&](std::int64_t) {
        // In a folder of the build's own, under the names the zips store them by.
        for (const std::string& name : ReleaseFiles())
            textsSeen = name.rfind(".veldrin-texts-", 0) == 0 &&
                        files::FileExists(release + name + Sep + "corvath98.nfo") &&
                        files::FileExists(release + name + Sep + "file_id.diz");
    };
    EXPECT_EQ(Build(Release()), TOuterOutcome::Done);
    EXPECT_TRUE(textsSeen);
    EXPECT_EQ(progress.maximum, 0);
    EXPECT_EQ(progress.labels, std::vector<std::string>{"done."});
    EXPECT_TRUE(ReleaseFiles().empty());
}

TEST_F(OuterBuildTest, AnOuterNameThatIsNoPlainNameWritesNothing) {
    MakeVolumes();
    TOuterRelease escaping = Release();
    escaping.outerName = ".." + Sep + "x";
    EXPECT_THROW(Build(escaping), Exception);
    EXPECT_EQ(ReleaseFiles(), (std::vector<std::string>{"cvt-dr.r00", "cvt-dr.r01", "cvt-dr.rar"}));
    EXPECT_FALSE(files::FileExists(temp / "x01.zip"));
}

// The user's own texts beside the volumes, and links there named as the build's own folders
// were, are neither written over nor removed nor followed; the zips hold the build's texts.
TEST_F(OuterBuildTest, TheUsersFilesAndLinksInTheReleaseFolderAreLeftAlone) {
    MakeVolumes();
    files::WriteFileAtomically(release + "file_id.diz", "the user's own");
    files::WriteFileAtomically(release + "corvath98.nfo", "the user's NFO");
#ifndef _WIN32
    const std::string important = temp / "important" + Sep;
    files::ForceDirectories(important);
    files::WriteFileAtomically(important + "keep.txt", "kept");
    for (const char* link : {"cvt-dr02.zip.diz", "cvt-dr03.zip.diz"})
        ASSERT_EQ(symlink(important.c_str(), (release + link).c_str()), 0);
#endif
    EXPECT_EQ(Build(WithExtras()), TOuterOutcome::Done);
    EXPECT_EQ(files::ReadFileBytes(release + "file_id.diz"), "the user's own");
    EXPECT_EQ(files::ReadFileBytes(release + "corvath98.nfo"), "the user's NFO");
#ifndef _WIN32
    EXPECT_EQ(files::ReadFileBytes(important + "keep.txt"), "kept");
#endif
    for (int disk = 1; disk <= 3; ++disk) {
        const std::string name = "cvt-dr0" + std::to_string(disk) + ".zip";
        EXPECT_EQ(TestZipArchive(release + name, "file_id.diz").keptEntry,
                  "Some.Game        [0" + std::to_string(disk) + "/03]\r\nsame on every disk");
        EXPECT_EQ(TestZipArchive(release + name, "corvath98.nfo").keptEntry,
                  "NFO line 1\r\n\r\nNFO line 3");
    }
}

// A build that was stopped, failed or was killed leaves zips, volumes and temporary zips: the
// next build removes the temporary zips of the release alone and carries on from the first
// volume still there, numbering the zips and disks as one build would have.
TEST_F(OuterBuildTest, ABuildAfterAStopCarriesOnFromTheFirstVolumeLeft) {
    MakeVolumes();
    progress.onPosition = [&](std::int64_t) { progress.abort = true; };
    EXPECT_EQ(Build(WithExtras()), TOuterOutcome::Aborted);
    ASSERT_EQ(ReleaseFiles(),
              (std::vector<std::string>{"cvt-dr.r00", "cvt-dr.r01", "cvt-dr01.zip"}));
    const std::string firstZip = files::ReadFileBytes(release + "cvt-dr01.zip");
    for (const char* left : {"cvt-dr02.zip.tmp.4242.1", "cvt-dr03.zip.tmp.77.12"})
        files::WriteFileAtomically(release + left, "PK");
    files::WriteFileAtomically(release + "other.zip.tmp.4242.1", "not the release's");

    progress = FakeProgress();
    EXPECT_EQ(Build(WithExtras()), TOuterOutcome::Done);
    EXPECT_EQ(progress.labels.back(), "done.");
    EXPECT_EQ(progress.maximum, 200);
    EXPECT_EQ(ReleaseFiles(),
              (std::vector<std::string>{"cvt-dr.sfv", "cvt-dr01.zip", "cvt-dr02.zip",
                                        "cvt-dr03.zip", "other.zip.tmp.4242.1"}));
    EXPECT_EQ(files::ReadFileBytes(release + "cvt-dr01.zip"), firstZip);
    std::vector<TSfvLine> wanted;
    for (int disk = 1; disk <= 3; ++disk) {
        const std::string name = "cvt-dr0" + std::to_string(disk) + ".zip";
        wanted.push_back({name, Crc32OfFile(release + name)});
        EXPECT_EQ(TestZipArchive(release + name, "file_id.diz").keptEntry,
                  "Some.Game        [0" + std::to_string(disk) + "/03]\r\nsame on every disk");
    }
    EXPECT_EQ(ParseSfv(files::ReadFileBytes(release + "cvt-dr.sfv")).lines, wanted);

    // Volumes whose earlier disks have no zip are not a release the build can carry on with.
    MakeVolumes();
    for (const char* name : {"cvt-dr.rar", "cvt-dr01.zip"}) files::DeleteFile(release + name);
    progress = FakeProgress();
    try {
        Build(Release());
        ADD_FAILURE() << "the build went on";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("holds \"cvt-dr.r00\" but not \"cvt-dr01.zip\""),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(files::FileExists(release + "cvt-dr.r00"));
}

// A volume missing among the others: nothing is zipped, since the build would stop at the gap
// and leave the volumes after it.
TEST_F(OuterBuildTest, AVolumeMissingBetweenOthersIsRefusedBeforeAnyZip) {
    MakeVolumes();
    files::DeleteFile(release + "cvt-dr.r00");
    try {
        Build(Release());
        ADD_FAILURE() << "the build went on";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("holds \"cvt-dr.r01\" but not \"cvt-dr.r00\""),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReleaseFiles(), (std::vector<std::string>{"cvt-dr.r01", "cvt-dr.rar"}));
}

TEST_F(OuterBuildTest, AnAbortEndsTheBuildAfterTheZipBeingWritten) {
    MakeVolumes();
    // Asked for while the last zip is written: every volume is zipped, and still it says so.
    progress.onPosition = [&](std::int64_t position) {
        if (position > 200) progress.abort = true;
    };
    EXPECT_EQ(Build(Release()), TOuterOutcome::Aborted);
    EXPECT_EQ(progress.labels.back(), "aborted. press OK to continue.");
    EXPECT_EQ(ReleaseFiles().size(), 3u);

    // Asked for during the first zip: the first volume is zipped and gone, the others stay.
    MakeVolumes();
    for (const char* name : {"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip"})
        files::DeleteFile(release + name);
    progress = FakeProgress();
    progress.onPosition = [&](std::int64_t) { progress.abort = true; };
    EXPECT_EQ(Build(Release()), TOuterOutcome::Aborted);
    EXPECT_EQ(ReleaseFiles(),
              (std::vector<std::string>{"cvt-dr.r00", "cvt-dr.r01", "cvt-dr01.zip"}));
}

TEST_F(OuterBuildTest, AZipLeftFromAnEarlierBuildIsUpdatedInPlace) {
    MakeVolumes();
    files::WriteFileAtomically(release + "old.txt", "kept");
    files::WriteFileAtomically(release + "corvath98.nfo", "an old NFO");
    zip.SetRootDir(release);
    zip.SetZipName(release + "cvt-dr02.zip");
    zip.FilesList() = {"old.txt", "corvath98.nfo"};
    zip.ZipFiles();
    files::DeleteFile(release + "old.txt");

    EXPECT_EQ(Build(Release()), TOuterOutcome::Done);
    EXPECT_EQ(Entries("cvt-dr02.zip"),
              (std::vector<std::string>{"old.txt", "corvath98.nfo", "cvt-dr.r00", "file_id.diz",
                                        "extra.txt"}));
    EXPECT_EQ(TestZipArchive(release + "cvt-dr02.zip", "old.txt").keptEntry, "kept");
    EXPECT_EQ(TestZipArchive(release + "cvt-dr02.zip", "corvath98.nfo").keptEntry,
              "NFO line 1\r\n\r\nNFO line 3");
}

TEST_F(OuterBuildTest, AZipThatCannotBeWrittenEndsTheBuildKeepingTheVolume) {
    MakeVolumes();
    // A folder in the way of the second zip.
    files::ForceDirectories(release + "cvt-dr02.zip");
    files::WriteFileAtomically(release + "cvt-dr02.zip" + Sep + "in-the-way", "");
    try {
        Build(Release());
        ADD_FAILURE() << "the build went on";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("cvt-dr02.zip"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReleaseFiles(), (std::vector<std::string>{"cvt-dr.r00", "cvt-dr.r01", "cvt-dr01.zip",
                                                        "cvt-dr02.zip"}));
    // The label names the zip that failed, though the next may have begun meanwhile.
    EXPECT_EQ(progress.labels.back(), "could not make disk cvt-dr02.zip.");
}

// Before its volume may go, a written zip is read back: it must hold the volume as the writer read
// it, and the volume must still be the file the writer read, unchanged since.
TEST_F(OuterBuildTest, AZipIsRefusedUnlessItHoldsTheVolumeAsItIsOnDisk) {
    const std::string volume = release + "cvt-dr.r00";
    const auto rewriteFirstByte = [&](const std::string& path, std::size_t at) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(at));
        const char old = static_cast<char>(file.get());
        file.seekp(static_cast<std::streamoff>(at));
        file.put(static_cast<char>(old ^ 1));
    };
    // Where the zip's directory records the volume's CRC-32.
    const auto centralCrcOffset = [](const std::string& bytes) {
        const std::size_t header = bytes.find(std::string("PK\x01\x02", 4));
        return header == std::string::npos ? header : header + 16;
    };
    const struct {
        const char* change;
        bool kept;
        std::function<void(const std::string& zipTemp)> apply;
    } cases[] = {
        {"none", true, [](const std::string&) {}},
        {"written in place, same size", false,
         [&](const std::string&) { rewriteFirstByte(volume, 100); }},
        {"grown", false,
         [&](const std::string&) {
             std::ofstream(volume, std::ios::app | std::ios::binary) << "more";
         }},
        {"replaced by a copy of itself", false,
         [&](const std::string&) {
             files::WriteFileAtomically(volume, files::ReadFileBytes(volume));
         }},
        {"the zip's CRC damaged on disk", false,
         [&](const std::string& zipTemp) {
             rewriteFirstByte(zipTemp, centralCrcOffset(files::ReadFileBytes(zipTemp)));
         }},
    };
    std::string data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7919 >> 5);
    files::WriteFileAtomically(release + "corvath98.nfo", "NFO");
    zip.SetRootDir(release);
    zip.SetZipName(release + "cvt-dr02.zip");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        files::WriteFileAtomically(volume, data);
        zip.FilesList() = {"cvt-dr.r00", "corvath98.nfo"};
        TVolumeEvents events(zip, [](int) {});
        events.SetVolume(volume);
        const std::unique_ptr<files::TAtomicFile> written = zip.ZipFilesUncommitted();
        // Past the file system's timestamp granularity, so that a write shows in the times.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.apply(written->Path());
        try {
            CheckZipHoldsVolume(*written, volume, events.Read());
            EXPECT_TRUE(c.kept) << "the check passed";
        } catch (const EInOutError& e) {
            EXPECT_FALSE(c.kept) << e.what();
            EXPECT_NE(std::string(e.what()).find("\"" + release +
                                                 "cvt-dr02.zip\" does not hold the volume "
                                                 "\"cvt-dr.r00\""),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(OuterBuildTest, AVolumeThatCannotBeReadOrIsMissingEndsTheBuild) {
    MakeVolumes();
#ifndef _WIN32
    // A pipe in place of the second volume: the writer refuses to read it.
    files::DeleteFile(release + "cvt-dr.r00");
    ASSERT_EQ(mkfifo((release + "cvt-dr.r00").c_str(), 0600), 0);
    try {
        Build(Release());
        ADD_FAILURE() << "the build went on";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("\"" + release +
                                             "cvt-dr.r00\". It is not a regular "
                                             "file; the build stopped there, and the volume is "
                                             "kept"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(files::FileExists(release + "cvt-dr02.zip"));
    EXPECT_TRUE(files::FileExists(release + "cvt-dr.r01"));
    files::DeleteFile(release + "cvt-dr.r00");  // the stand-in would wait to write into it
#endif

    // The release folder is not the one the volumes were made in: no zip without its volume.
    TOuterRelease elsewhere = Release();
    elsewhere.releaseFolder = temp / "other" + Sep;
    files::ForceDirectories(elsewhere.releaseFolder);
    MakeVolumes();
    EXPECT_THROW(BuildOuterPackage(rar, elsewhere, progress, status), EFOpenError);
    EXPECT_FALSE(files::FileExists(elsewhere.releaseFolder + "cvt-dr01.zip"));
}

TEST_F(OuterBuildTest, WithTheExtrasEachZipNamesItsDiskAndTheSfvListsTheZipsAsWritten) {
    MakeVolumes();
    // A zip left from an earlier build is rebuilt with its other entry copied, so its CRC covers
    // bytes the writer copies as well as those it compresses.
    files::WriteFileAtomically(release + "old.txt", "kept");
    zip.SetRootDir(release);
    zip.SetZipName(release + "cvt-dr02.zip");
    zip.FilesList() = {"old.txt"};
    zip.ZipFiles();
    files::DeleteFile(release + "old.txt");

    EXPECT_EQ(Build(WithExtras()), TOuterOutcome::Done);
    EXPECT_EQ(ReleaseFiles(), (std::vector<std::string>{"cvt-dr.sfv", "cvt-dr01.zip",
                                                        "cvt-dr02.zip", "cvt-dr03.zip"}));
    std::vector<TSfvLine> wanted;
    for (int disk = 1; disk <= 3; ++disk) {
        const std::string name = "cvt-dr0" + std::to_string(disk) + ".zip";
        wanted.push_back({name, Crc32OfFile(release + name)});
        EXPECT_TRUE(TestZipArchive(release + name).problems.empty()) << name;
        EXPECT_EQ(TestZipArchive(release + name, "file_id.diz").keptEntry,
                  "Some.Game        [0" + std::to_string(disk) + "/03]\r\nsame on every disk");
        EXPECT_EQ(TestZipArchive(release + name, "corvath98.nfo").keptEntry,
                  "NFO line 1\r\n\r\nNFO line 3");
    }
    const TSfvContents sfv = ParseSfv(files::ReadFileBytes(release + "cvt-dr.sfv"));
    EXPECT_EQ(sfv.lines, wanted);
    EXPECT_TRUE(sfv.badLines.empty());
}

TEST_F(OuterBuildTest, AnAbortedOrAFailedBuildWritesNoSfv) {
    MakeVolumes();
    progress.onPosition = [&](std::int64_t) { progress.abort = true; };
    EXPECT_EQ(Build(WithExtras()), TOuterOutcome::Aborted);
    EXPECT_EQ(ReleaseFiles(),
              (std::vector<std::string>{"cvt-dr.r00", "cvt-dr.r01", "cvt-dr01.zip"}));

    // The second zip cannot be written: a folder is in its way.
    files::DeleteFile(release + "cvt-dr01.zip");
    MakeVolumes();
    progress = FakeProgress();
    files::ForceDirectories(release + "cvt-dr02.zip" + Sep + "in-the-way");
    EXPECT_THROW(Build(WithExtras()), Exception);
    EXPECT_FALSE(files::FileExists(release + "cvt-dr.sfv"));
}

TEST(OuterProgressPosition, HundredUnitsAVolumeAndNoOverflow) {
    EXPECT_EQ(OuterProgressPosition(0, 0), 0);
    EXPECT_EQ(OuterProgressPosition(1, 100), 200);
    EXPECT_EQ(OuterProgressPosition(2, 37), 237);
    EXPECT_EQ(OuterProgressPosition(2, 140), 300);
    EXPECT_EQ(OuterProgressPosition(699, 100), 70000);
    EXPECT_EQ(OuterProgressPosition(30000000, 50), 3000000050);
}
