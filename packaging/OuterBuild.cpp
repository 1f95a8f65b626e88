#include "packaging/OuterBuild.h"

#include <algorithm>
#include <ctime>
#include <regex>
#include <thread>

#include "packaging/OuterBuildPool.h"
#include "packaging/OuterVolume.h"
#include "packaging/Sfv.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "release/ReleaseFolder.h"
#include "zip/Crc32FileStream.h"

namespace {

void WriteReleaseSfv(const std::string& path, const std::vector<TSfvLine>& lines) {
    std::tm now{};
    files::LocalTime(std::time(nullptr), now);
    WriteSfv(path, lines, now);
}

// The temporary files of this release's zips that a build ended by a crash or a kill left
// (<zip>.tmp.<process>.<number>, as files::TAtomicFile names them); no other file is touched.
void RemoveTemporaryZips(const TOuterRelease& release) {
    static const std::regex temporary(R"(\d{2,}\.zip\.tmp\.\d+\.\d+)", std::regex::icase);
    for (const files::TDirEntry& entry : files::ListDirectory(release.releaseFolder)) {
        const std::string& name = entry.name;
        if (!(entry.attributes & files::faDirectory) &&
            name.compare(0, release.outerName.size(), release.outerName) == 0 &&
            std::regex_match(name.substr(release.outerName.size()), temporary))
            DeleteOrThrow(release.releaseFolder + name);
    }
}

}  // namespace

int OuterJobs(int wanted) {
    if (wanted > 0) return wanted;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TOuterOutcome BuildOuterPackage(TCompression& driver, const TOuterRelease& release,
                                IOuterProgress& progress, ui::IStatusText& statusBar,
                                int jobCount) {
    // Whoever asks, the zips are plain names inside the release folder.
    if (std::string problem = PlainNameProblem("the zips' name", release.outerName);
        !problem.empty())
        throw Exception(problem);
    statusBar.SetText(
        "internal packager: preparing to zip the files to create the final release...");
    const std::string& folder = release.releaseFolder;

    const TOuterStart start = FindOuterStart(driver, release);
    RemoveTemporaryZips(release);
    std::vector<std::uint32_t> zipCrcs;
    bool aborted = false;
    std::vector<TOuterVolumeJob> jobs;
    {
        const TOuterTexts texts(release, OuterDizText(release, start.firstDisk, start.disks));
        jobs = OuterVolumeJobs(driver, release, start, texts);
        progress.SetPosition(0);
        progress.SetMaximum(std::int64_t(jobs.size()) * OuterUnitsPerVolume);
        TPoolOutcome outcome = ZipOnPool(OuterZipOptions(), jobs, folder, jobCount,
                                         release.writeSfv, progress, statusBar);
        aborted = outcome.aborted;
        zipCrcs = std::move(outcome.zipCrcs);
        progress.SetLabel(aborted ? std::string(OuterAbortedLabel) : "done.");
    }
    // Last, so that a build that fails anywhere leaves no SFV of zips it did not finish. The
    // zips an earlier build made are read for their CRC-32.
    if (release.writeSfv && !aborted && !zipCrcs.empty()) {
        std::vector<TSfvLine> sfvLines;
        for (int disk = 1; disk < start.firstDisk; ++disk) {
            const std::string zipText = OuterZipName(release, disk);
            sfvLines.push_back({zipText, Crc32OfFile(folder + zipText)});
        }
        for (std::size_t i = 0; i < zipCrcs.size(); ++i)
            sfvLines.push_back({jobs[i].zipText, zipCrcs[i]});
        WriteReleaseSfv(folder + release.outerName + ".sfv", sfvLines);
    }
    statusBar.SetText("Ready...");
    return aborted ? TOuterOutcome::Aborted : TOuterOutcome::Done;
}
