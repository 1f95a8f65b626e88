#include "packaging/OuterBuild.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "packaging/OuterBuildPool.h"
#include "packaging/OuterVolume.h"
#include "platform/Files.h"
#include "release/Sfv.h"
#include "zip/ZipWriter.h"

namespace {

// The zips one after the other on the calling thread, through the caller's writer; true when
// the user stopped the build. `zipCrcs` gets the CRC-32 of each zip put in place.
bool ZipInTurn(TZipWriter& zip, const std::vector<TOuterVolumeJob>& jobs, bool keepCrcs,
               IOuterProgress& progress, ui::IStatusText& statusBar,
               std::vector<std::uint32_t>& zipCrcs) {
    int zippedCount = 0;
    TVolumeEvents events(
        zip,
        [&progress, &zippedCount](int percent) {
            progress.SetPosition(OuterProgressPosition(zippedCount, percent));
        },
        keepCrcs);
    for (const TOuterVolumeJob& job : jobs) {
        progress.SetLabel("currently zipping disk " + job.zipText);
        events.SetVolume(job.volumePath);
        // The file_id.diz of a disk of its own replaces the one saved for the first.
        if (job.ownDiz) files::WriteFileAtomically(job.dizPath, job.dizText);
        zip.FilesList().clear();
        zip.SetZipName(job.zipPath);
        zip.FilesList() = job.files;
        statusBar.SetText("internal packager: currently zipping disk " + job.zipText);
        zip.ZipFiles();

        CheckZipHoldsVolume(zip.ZipName(), job.volumePath);
        zipCrcs.push_back(zip.OutputCrc());
        DeleteOrThrow(job.volumePath);
        ++zippedCount;
        progress.SetPosition(std::int64_t{zippedCount} * OuterUnitsPerVolume);
        if (progress.AbortRequested()) return true;
    }
    return false;
}

void WriteReleaseSfv(const std::string& path, const std::vector<TSfvLine>& lines) {
    std::tm now{};
    files::LocalTime(std::time(nullptr), now);
    WriteSfv(path, lines, now);
}

}  // namespace

int OuterJobs(int wanted) {
    if (wanted > 0) return wanted;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::int64_t OuterProgressPosition(int zippedCount, int percent) {
    return std::int64_t{zippedCount} * OuterUnitsPerVolume + std::clamp(percent, 0, 100);
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

TOuterOutcome BuildOuterPackage(TZipWriter& zip, TCompression& driver, const TOuterRelease& release,
                                IOuterProgress& progress, ui::IStatusText& statusBar,
                                int jobCount) {
    statusBar.SetText(
        "internal packager: preparing to zip the files to create the final release...");
    const std::string& folder = release.releaseFolder;
    zip.SetRootDir(folder);
    zip.SetDestDir(folder);

    const std::string nfoPath = folder + release.nfoName;
    const std::string dizPath = folder + release.dizName;
    files::WriteFileAtomically(nfoPath, JoinCrLf(release.nfoLines));
    const int volumeCount = driver.volumeCount();
    files::WriteFileAtomically(dizPath, OuterDizText(release, 1, volumeCount));

    const std::vector<TOuterVolumeJob> jobs = OuterVolumeJobs(driver, release);
    progress.SetPosition(0);
    progress.SetMaximum(std::int64_t{volumeCount} * OuterUnitsPerVolume);
    bool aborted = false;
    std::vector<std::uint32_t> zipCrcs;
    if (jobCount > 1 && jobs.size() > 1) {
        TPoolOutcome outcome = ZipOnPool(zip, jobs, jobCount, progress, statusBar);
        aborted = outcome.aborted;
        zipCrcs = std::move(outcome.zipCrcs);
    } else {
        aborted = ZipInTurn(zip, jobs, release.writeSfv, progress, statusBar, zipCrcs);
    }
    progress.SetLabel(aborted ? "aborted. press OK to continue." : "done.");
    DeleteOrThrow(nfoPath);
    DeleteOrThrow(dizPath);
    // Last, so that a build that fails anywhere leaves no SFV of zips it did not finish.
    if (release.writeSfv && !aborted && !zipCrcs.empty()) {
        std::vector<TSfvLine> sfvLines;
        for (std::size_t i = 0; i < zipCrcs.size(); ++i)
            sfvLines.push_back({jobs[i].zipText, zipCrcs[i]});
        WriteReleaseSfv(folder + release.outerName + ".sfv", sfvLines);
    }
    statusBar.SetText("Ready...");
    return aborted ? TOuterOutcome::Aborted : TOuterOutcome::Done;
}
