// The outer build four zips at a time against the same build one zip at a time: the same zips
// byte for byte, and the same release folder after a stop or a failure, which one at a time
// leaves as a stop or a failure at that zip must. Built also under ThreadSanitizer
// (scripts/test).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "../platform/TempFolder.h"
#include "packaging/Compression.h"
#include "packaging/OuterBuild.h"
#include "packaging/OuterBuildPool.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "zip/ZipTest.h"
#include "zip/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int VolumeCount = 7;

std::string VolumeName(int index) { return "cvt-dr.v" + std::to_string(10 + index); }

// Volumes named in order up to the first missing one. Asked for the first, it gives the texts
// the build has just written (in its texts' folder) a fixed time, so that two builds can be
// compared byte for byte.
class FakeVolumes final : public TCompression {
public:
    FakeVolumes(ui::IStatusText& status, std::string folder)
        : TCompression(status), folder_(std::move(folder)) {}
    std::string volumeFileName(int index) override {
        if (index == 0)
            for (const auto& texts : fs::directory_iterator(folder_))
                if (texts.path().filename().string().rfind(".veldrin-texts-", 0) == 0)
                    for (const char* text : {"corvath98.nfo", "file_id.diz"})
                        fs::last_write_time(texts.path() / text, Pinned());
        const std::string path = folder_ + ::VolumeName(index);
        return files::FileExists(path) ? path : std::string();
    }
    std::string VolumeName(const std::string&, int index) const override {
        return ::VolumeName(index);
    }
    bool isGenerated() const override { return true; }
    void fillChoices(ui::IChoiceList&, ui::IChoiceList&, ui::ITextBox&) override {}
    void saveChoices(const std::string&, int, int) override {}

    static fs::file_time_type Pinned() {
        static const fs::file_time_type time =
            fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
        return time;
    }

private:
    std::string folder_;
};

class Status final : public ui::IStatusText {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// A stop asked for from outside the build's own reports (by the fault hook below).
std::atomic<bool> stopAsked{false};

class Progress final : public IOuterProgress {
public:
    void SetLabel(const std::string& text) override { labels.push_back(text); }
    void SetMaximum(std::int64_t value) override { maximum = value; }
    void SetPosition(std::int64_t value) override {
        // The first report comes while the zips are written: waiting there lets them all be.
        if (const auto wait = std::exchange(firstWait, std::chrono::milliseconds{0});
            wait.count() > 0)
            std::this_thread::sleep_for(wait);
        if (value < position) wentBack = true;
        position = value;
        if (value >= abortAt) abort = true;
    }
    bool AbortRequested() override { return abort || stopAsked; }

    std::vector<std::string> labels;
    std::int64_t maximum = -1;
    std::int64_t position = 0;
    std::int64_t abortAt = std::numeric_limits<std::int64_t>::max();
    bool abort = false;
    bool wentBack = false;
    std::chrono::milliseconds firstWait{0};
};

// Which zips the fault hook fails, and at which step.
std::atomic<files::TAtomicStep> faultStep{files::TAtomicStep::Flush};
std::vector<std::string> faultZips;  // set before a build, read by its workers

bool FailChosenZips(files::TAtomicStep step, const std::string& path) {
    if (step != faultStep.load()) return false;
    return std::any_of(faultZips.begin(), faultZips.end(), [&](const std::string& zip) {
        return files::ExtractFileName(path).rfind(zip, 0) == 0;
    });
}

// A disk slow to flush: each zip's flush waits, and meanwhile the zips not yet in place (their
// temporary files in `slowFolder`) are counted.
std::string slowFolder;
std::chrono::milliseconds flushTime{10};
std::size_t mostWaiting = 0;
bool SlowFlush(files::TAtomicStep step, const std::string& path) {
    if (step != files::TAtomicStep::Flush || path.rfind(slowFolder, 0) != 0) return false;
    std::this_thread::sleep_for(flushTime);
    std::size_t waiting = 0;
    for (const files::TDirEntry& entry : files::ListDirectory(slowFolder))
        if (entry.name.find(".zip.tmp.") != std::string::npos) ++waiting;
    mostWaiting = std::max(mostWaiting, waiting);
    return false;
}

// Asks for a stop while cvt-dr02.zip is put in place.
bool StopAtSecondRename(files::TAtomicStep step, const std::string& path) {
    if (step == files::TAtomicStep::Rename &&
        files::ExtractFileName(path).rfind("cvt-dr02.zip", 0) == 0)
        stopAsked = true;
    return false;
}

// The window's messages pumped during a build: none, the window runs it on a thread of its own.
std::atomic<int> pumps{0};
void CountPump() { ++pumps; }

class OuterBuildPoolTest : public testing::Test {
protected:
    OuterBuildPoolTest() {
        // Volumes of a few hundred KiB, some compressible, some not, one empty; kept apart and
        // copied in for each build.
        files::ForceDirectories(temp / "pristine");
        std::uint32_t seed = 12345;
        for (int i = 0; i < VolumeCount; ++i) {
            std::string data;
            const std::size_t size = i == 3 ? 0 : 150000 + 40000 * i;
            for (std::size_t n = 0; n < size; ++n) {
                seed = seed * 1103515245u + 12345u;
                data += i % 2 ? char(seed >> 24) : "lorem ipsum dolor sit amet "[n % 27];
            }
            const std::string path = temp / "pristine" + Sep + VolumeName(i);
            files::WriteFileAtomically(path, data);
        }
        files::WriteFileAtomically(temp / "extra.txt", "the additional file");
        fs::last_write_time(temp / "extra.txt", FakeVolumes::Pinned());
        ui::SetProcessMessages(CountPump);
    }
    ~OuterBuildPoolTest() override {
        ui::SetProcessMessages(nullptr);
        files::SetAtomicFaultHook(nullptr);
        faultZips.clear();
        stopAsked = false;
    }

    // A release folder of its own holding the volumes.
    std::string Folder(const std::string& name) {
        const std::string folder = temp / name + Sep;
        files::ForceDirectories(folder);
        for (int i = 0; i < VolumeCount; ++i) {
            // A copy takes the time of its making: the fixed one goes back on.
            fs::copy_file(temp / "pristine" + Sep + VolumeName(i), folder + VolumeName(i));
            fs::last_write_time(folder + VolumeName(i), FakeVolumes::Pinned());
        }
        return folder;
    }

    TOuterOutcome Build(const std::string& folder, int jobs, Progress& progress) {
        Status status;
        FakeVolumes volumes(status, folder);
        const TOuterRelease release{folder,
                                    "cvt-dr",
                                    "corvath98.nfo",
                                    "file_id.diz",
                                    {"NFO line 1", "", "NFO line 3"},
                                    {"diz line"},
                                    temp / "extra.txt"};
        return BuildOuterPackage(volumes, release, progress, status, jobs);
    }

    // Every file of the folder with its bytes.
    static std::map<std::string, std::string> Contents(const std::string& folder) {
        std::map<std::string, std::string> contents;
        for (const files::TDirEntry& entry : files::ListDirectory(folder))
            contents[entry.name] = files::ReadFileBytes(folder + entry.name);
        return contents;
    }
    static std::vector<std::string> Names(const std::map<std::string, std::string>& contents) {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : contents) names.push_back(name);
        return names;
    }

    const std::string Sep = std::string(1, files::PathDelim);
    TempFolder temp;
};

TEST_F(OuterBuildPoolTest, FourWorkersWriteTheZipsOneWritesByteForByte) {
    Progress inTurn;
    ASSERT_EQ(Build(Folder("one"), 1, inTurn), TOuterOutcome::Done);
    Progress onPool;
    ASSERT_EQ(Build(Folder("four"), 4, onPool), TOuterOutcome::Done);

    const auto one = Contents(temp / "one" + Sep);
    const auto four = Contents(temp / "four" + Sep);
    ASSERT_EQ(one.size(), std::size_t{VolumeCount});
    EXPECT_EQ(Names(four), Names(one));
    for (const auto& [name, bytes] : one) {
        EXPECT_TRUE(four.at(name) == bytes) << name << " differs";
        EXPECT_TRUE(TestZipArchive(temp / "four" + Sep + name).problems.empty()) << name;
    }

    // The bar over 100 units a volume, never going back; the label names zips, then the end.
    EXPECT_EQ(onPool.maximum, VolumeCount * 100);
    EXPECT_EQ(onPool.position, VolumeCount * 100);
    EXPECT_FALSE(onPool.wentBack);
    EXPECT_EQ(onPool.labels, inTurn.labels);  // each zip named as it starts, then the end
    EXPECT_EQ(pumps, 0) << "a build pumped the window's messages";
}

// Each worker's writer takes the whole of the options the build gives, not only those it knew.
TEST_F(OuterBuildPoolTest, EveryWorkerWritesWithTheWholeOptions) {
    const std::string folder = Folder("stored");
    std::vector<TOuterVolumeJob> jobs(VolumeCount);
    for (int i = 0; i < VolumeCount; ++i) {
        jobs[i].volumePath = folder + VolumeName(i);
        jobs[i].zipText = VolumeName(i) + ".zip";
        jobs[i].zipPath = folder + jobs[i].zipText;
        jobs[i].files = {VolumeName(i)};
    }
    TZipOptions options = OuterZipOptions();
    options.storeOnly = true;
    Progress progress;
    Status status;
    EXPECT_FALSE(ZipOnPool(options, jobs, folder, 4, false, progress, status).aborted);
    for (const TOuterVolumeJob& job : jobs) {
        TZipReader reader;
        reader.SetZipName(job.zipPath);
        reader.OpenArchive();
        ASSERT_EQ(reader.EntryCount(), 1) << job.zipText;
        EXPECT_EQ(reader.Entry(0).CompressionMethod, 0) << job.zipText;
    }
}

TEST_F(OuterBuildPoolTest, AStopLeavesTheFolderAsOneZipAtATimeWould) {
    // Asked for once the bar reaches one volume's worth: the first zip is the lowest running
    // then, or already in place.
    std::map<std::string, std::string> expected;
    for (int jobs : {1, 4}) {
        Progress progress;
        progress.abortAt = 100;
        const std::string folder = Folder("stop" + std::to_string(jobs));
        EXPECT_EQ(Build(folder, jobs, progress), TOuterOutcome::Aborted) << jobs;
        EXPECT_EQ(progress.labels.back(), "aborted. press OK to continue.");
        const auto contents = Contents(folder);
        if (jobs == 1) {
            expected = contents;
            ASSERT_EQ(expected.count("cvt-dr01.zip"), 1u);
            ASSERT_EQ(expected.size(), std::size_t{VolumeCount});  // one zip, six volumes
        } else {
            EXPECT_EQ(Names(contents), Names(expected));
            EXPECT_TRUE(contents == expected) << "the kept volumes or the zip differ";
        }
    }
}

TEST_F(OuterBuildPoolTest, AFailureLeavesTheFolderAsOneZipAtATimeWouldAndNamesTheFirst) {
    struct Case {
        files::TAtomicStep step;
        std::vector<std::string> zips;
    };
    const Case cases[] = {
        {files::TAtomicStep::Flush, {"cvt-dr03.zip"}},                  // written, not on disk
        {files::TAtomicStep::Create, {"cvt-dr03.zip"}},                 // no file at all
        {files::TAtomicStep::Flush, {"cvt-dr05.zip", "cvt-dr03.zip"}},  // the first one reported
    };
    int n = 0;
    for (const Case& c : cases) {
        faultStep = c.step;
        faultZips = c.zips;
        files::SetAtomicFaultHook(FailChosenZips);
        std::map<std::string, std::string> expected;
        for (int jobs : {1, 4}) {
            const std::string folder = Folder("fail" + std::to_string(n++));
            Progress progress;
            try {
                Build(folder, jobs, progress);
                ADD_FAILURE() << "the build went on with " << jobs;
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find("cvt-dr03.zip"), std::string::npos)
                    << e.what();
            }
            const auto contents = Contents(folder);
            if (jobs == 1) {
                expected = contents;
                ASSERT_EQ(expected.count("cvt-dr02.zip"), 1u);
                ASSERT_EQ(expected.count("cvt-dr03.zip"), 0u);
            } else {
                EXPECT_EQ(Names(contents), Names(expected));
                EXPECT_TRUE(contents == expected) << "the kept volumes or zips differ";
            }
        }
    }
}

// The release folder cannot be flushed: the renames of the zips may yet be lost, so the build
// stops with no volume deleted.
std::string unflushable;
bool FailFolderFlush(files::TAtomicStep step, const std::string& path) {
    return step == files::TAtomicStep::FolderFlush && path == unflushable;
}

TEST_F(OuterBuildPoolTest, AFolderThatCannotBeFlushedStopsTheBuildBeforeAnyVolumeGoes) {
    for (int jobs : {1, 4}) {
        const std::string folder = Folder("unflushable" + std::to_string(jobs));
        unflushable = files::ExtractFileDir(folder);
        files::SetAtomicFaultHook(FailFolderFlush);
        Progress progress;
        try {
            Build(folder, jobs, progress);
            ADD_FAILURE() << "the build went on with " << jobs;
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot flush the folder"), std::string::npos)
                << e.what();
        }
        for (int i = 0; i < VolumeCount; ++i)
            EXPECT_TRUE(files::FileExists(folder + VolumeName(i))) << VolumeName(i) << " " << jobs;
    }
}

// All seven zips are written when the calling thread first looks, and are put in place as one
// run; a stop asked for during the second ends the run there: the zips after it are discarded
// and their volumes kept, as when the stop comes while the third zip is written.
TEST_F(OuterBuildPoolTest, AStopDuringARunEndsItAfterTheZipBeingPutInPlace) {
    const std::string folder = Folder("run");
    files::SetAtomicFaultHook(StopAtSecondRename);
    Progress progress;
    progress.firstWait = std::chrono::milliseconds(500);
    EXPECT_EQ(Build(folder, 4, progress), TOuterOutcome::Aborted);
    EXPECT_TRUE(stopAsked);
    std::vector<std::string> expected{"cvt-dr01.zip", "cvt-dr02.zip"};
    for (int i = 2; i < VolumeCount; ++i) expected.push_back(VolumeName(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Contents(folder)), expected);
    for (const char* zip : {"cvt-dr01.zip", "cvt-dr02.zip"})
        EXPECT_TRUE(TestZipArchive(folder + zip).problems.empty()) << zip;
}

// However far the disk lags behind, the workers run no further ahead of the zips in place than
// two zips each and a run of 16, and with large volumes one zip beyond their own: few files
// open, and little disk taken beside the volumes not yet deleted.
TEST_F(OuterBuildPoolTest, WorkersRunOnlySoFarAheadOfASlowDisk) {
    files::SetAtomicFaultHook(SlowFlush);
    struct Case {
        const char* name;
        int volumes;
        std::size_t volumeSize;
        std::chrono::milliseconds flushTime;  // long enough for the worker to write ahead
        std::size_t mostWaiting;
    };
    const Case cases[] = {
        {"small volumes", 30, 10, std::chrono::milliseconds(10), 18},
        {"volumes of 33 MiB", 3, 33 << 20, std::chrono::milliseconds(300), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slowFolder = temp / c.name + Sep;
        files::ForceDirectories(slowFolder);
        for (int i = 0; i < c.volumes; ++i)
            files::WriteFileAtomically(slowFolder + VolumeName(i), std::string(c.volumeSize, 'v'));
        flushTime = c.flushTime;
        mostWaiting = 0;
        Progress progress;
        ASSERT_EQ(Build(slowFolder, 1, progress), TOuterOutcome::Done);
        EXPECT_GE(mostWaiting, 2u);
        EXPECT_LE(mostWaiting, c.mostWaiting);
    }
}

#ifndef _WIN32
// A file system of `megabytes` of its own at `folder`, for as long as this lives; none when the
// test may not mount one (it takes root).
class SmallDisk {
public:
    SmallDisk(const std::string& folder, int megabytes) : folder_(folder) {
        files::ForceDirectories(folder);
        mounted_ = std::system(("mount -t tmpfs -o size=" + std::to_string(megabytes) +
                                "m tmpfs '" + folder + "' 2>/dev/null")
                                   .c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) std::system(("umount '" + folder_ + "'").c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// With four workers and room on the disk for one zip beside the volumes, the zips are written one
// at a time rather than filling the disk; a release that cannot fit at all is refused before a
// volume is touched; and a zip that finds no room once those before it are in place (volumes
// linked elsewhere free nothing when deleted) ends the build with its volume kept.
TEST_F(OuterBuildPoolTest, TheZipsWaitForDiskSpaceAndAReleaseThatCannotFitIsRefused) {
    const struct {
        const char* name;
        int megabytes;
        int volumes;
        bool linked;        // each volume has a second name on the disk
        const char* error;  // what the build raises, if it fails
        std::vector<std::string> left;
    } cases[] = {
        {"room for one zip at a time",
         12,
         4,
         false,
         nullptr,
         {"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip", "cvt-dr04.zip"}},
        // A worker that goes on to wait holds no zip unflushed: that zip's volume may be the
        // room waited for.
        {"room for one zip at a time, more volumes than workers",
         16,
         6,
         false,
         nullptr,
         {"cvt-dr01.zip", "cvt-dr02.zip", "cvt-dr03.zip", "cvt-dr04.zip", "cvt-dr05.zip",
          "cvt-dr06.zip"}},
        {"no room for one zip",
         8,
         3,
         false,
         "free on its disk",
         {"cvt-dr.v10", "cvt-dr.v11", "cvt-dr.v12"}},
        {"no room left for the third zip",
         12,
         3,
         true,
         "There is no room on the disk for",
         {"cvt-dr.v10.kept", "cvt-dr.v11.kept", "cvt-dr.v12", "cvt-dr.v12.kept", "cvt-dr01.zip",
          "cvt-dr02.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = temp / c.name + Sep;
        SmallDisk disk(folder, c.megabytes);
        if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        std::uint32_t seed = 7;
        std::map<std::string, std::string> volumes;
        for (int i = 0; i < c.volumes; ++i) {
            std::string data(2 << 20, '\0');
            for (char& byte : data) byte = char((seed = seed * 1103515245u + 12345u) >> 24);
            files::WriteFileAtomically(folder + VolumeName(i), data);
            if (c.linked)
                fs::create_hard_link(folder + VolumeName(i), folder + VolumeName(i) + ".kept");
            volumes[VolumeName(i)] = data;
        }
        Progress progress;
        try {
            EXPECT_EQ(Build(folder, 4, progress), TOuterOutcome::Done);
            EXPECT_FALSE(c.error) << "the build went on";
        } catch (const EInOutError& e) {
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        auto contents = Contents(folder);
        EXPECT_EQ(Names(contents), c.left);
        for (const auto& [name, bytes] : contents) {
            const std::string volume = name.substr(0, name.find(".kept"));
            if (volumes.count(volume)) EXPECT_TRUE(bytes == volumes[volume]) << name;
            if (name.find(".zip") != std::string::npos)
                EXPECT_TRUE(TestZipArchive(folder + name).problems.empty()) << name;
        }
    }
}
#endif

TEST(OuterJobs, ZeroMeansEveryCore) {
    EXPECT_EQ(OuterJobs(3), 3);
    EXPECT_EQ(OuterJobs(0), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace
