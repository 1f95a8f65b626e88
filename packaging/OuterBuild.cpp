#include "packaging/OuterBuild.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "packaging/OuterBuildPool.h"
#include "packaging/OuterVolume.h"
#include "packaging/Sfv.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "release/ReleaseFolder.h"
#include "zip/ZipWriter.h"

namespace {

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
    // Whoever asks, the zips are plain names inside the release folder.
    if (std::string problem = PlainNameProblem("the zips' name", release.outerName);
        !problem.empty())
        throw Exception(problem);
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
    const TPoolOutcome outcome =
        ZipOnPool(zip, jobs, jobCount, release.writeSfv, progress, statusBar);
    const bool aborted = outcome.aborted;
    const std::vector<std::uint32_t>& zipCrcs = outcome.zipCrcs;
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
