/*
 * Plans the zips of an outer build, records what the writer reads of each volume and checks the
 * finished zip against that record. FindOuterStart settles the range of disks, TOuterTexts saves
 * the shared texts, and OuterVolumeJobs joins both into jobs. The jobs hold paths into the texts'
 * folder, so the TOuterTexts must live until the last zip is written. While a zip is written
 * TVolumeEvents fills a TVolumeRead, which CheckZipHoldsVolume needs before the volume may be
 * deleted.
 */
#include "packaging/OuterVolume.h"

#include <set>
#include <string_view>
#include <utility>

#include "packaging/Compression.h"
#include "packaging/OuterRelease.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "release/DiskNumber.h"
#include "release/FileIdDizGenerator.h"

std::string OuterDizText(const TOuterRelease& release, int disk, int disks) {
    if (!release.diskNumbers) return JoinCrLf(release.dizLines);
    TReleaseDocument document;
    document.tags = release.tags;
    return JoinCrLf(GenerateFileIdDizForDisk(document, release.dizTemplate, disk, disks));
}

std::string OuterZipName(const TOuterRelease& release, int disk) {
    return release.outerName + formatDiskNumber(disk) + ".zip";
}

TOuterStart FindOuterStart(TCompression& driver, const TOuterRelease& release) {
    const TCompression::TVolumesFound found = driver.VolumesFound();
    // With no volume found the default start has firstDisk 1 and disks 0, so OuterVolumeJobs makes
    // no jobs.
    if (found.first < 0) return {};
    // Volume indexes count from 0 and disks from 1. With first 2 and count 3, disks 1 and 2 must
    // have zips, end is 5, and the result is disks 3 to 5.
    for (int disk = 1; disk <= found.first; ++disk)
        if (!files::FileExists(release.releaseFolder + OuterZipName(release, disk)))
            throw EInOutError("The release folder holds \"" +
                              files::ExtractFileName(driver.volumeFileName(found.first)) +
                              "\" but not \"" + OuterZipName(release, disk) +
                              "\", the zip of a volume before it; the volumes there are not "
                              "those of a whole release.");
    // A volume after a missing one would be left behind by a build that says it is done.
    // One listing of the folder, not a look for each name past the gap.
    const int end = found.first + found.count;
    const std::set<std::string> listed = files::FileNameKeys(release.releaseFolder);
    // Index end is the missing volume itself, so the search starts one past it. The number of
    // listed names bounds it: end 5 and 20 names give indexes 6 to 25.
    for (int index = end + 1; index <= end + static_cast<int>(listed.size()); ++index)
        if (const std::string later = driver.VolumeName(driver.InnerName(), index);
            listed.count(files::FileNameKey(later)))
            throw EInOutError("The release folder holds \"" + later + "\" but not \"" +
                              driver.VolumeName(driver.InnerName(), end) +
                              "\", a volume before it; the volumes there are not those of a "
                              "whole release.");
    return {found.first + 1, end};
}

// folder_ is declared before nfo_ and diz_ and so is ready when their paths are built from it.
TOuterTexts::TOuterTexts(const TOuterRelease& release, const std::string& firstDiz)
    : folder_(files::CreatePrivateDir(release.releaseFolder, FolderPrefix)),
      nfo_(folder_ + release.nfoName),
      diz_(folder_ + release.dizName) {
    // A constructor that throws gets no destructor call, so a failed save has to clean up here.
    try {
        files::WriteFileAtomically(nfo_, JoinCrLf(release.nfoLines));
        files::WriteFileAtomically(diz_, firstDiz);
    } catch (...) {
        Remove();
        throw;
    }
}

TOuterTexts::~TOuterTexts() { Remove(); }

// The files go first, since the folder must be empty to be removed. Results are ignored: this runs
// in the destructor and while an exception is being passed on.
void TOuterTexts::Remove() {
    files::DeleteFile(nfo_);
    files::DeleteFile(diz_);
    files::RemoveEmptyDir(folder_);
}

std::vector<TOuterVolumeJob> OuterVolumeJobs(TCompression& driver, const TOuterRelease& release,
                                             const TOuterStart& start, const TOuterTexts& texts) {
    std::vector<TOuterVolumeJob> jobs;
    const std::string& folder = release.releaseFolder;
    for (int disk = start.firstDisk; disk <= start.disks; ++disk) {
        const std::string volume = files::ExtractFileName(driver.volumeFileName(disk - 1));
        // An empty name ends the list early, so there can be fewer jobs than the range has disks.
        if (volume.empty()) break;
        const std::string zipText = OuterZipName(release, disk);
        // The first disk's text is already saved at DizPath, so with disk numbers and a range of 3
        // to 5 only disks 4 and 5 get ownDiz. The shared path stays in files for them too, and
        // dizPath tells which entry to replace.
        jobs.push_back({folder + volume,
                        folder + zipText,
                        zipText,
                        {volume, texts.NfoPath(), texts.DizPath(), release.otherFile},
                        texts.DizPath(),
                        OuterDizText(release, disk, start.disks),
                        release.diskNumbers && disk > start.firstDisk,
                        texts.Folder() + formatDiskNumber(disk)});
    }
    return jobs;
}

// The new handlers capture this and compare names with volume_, so SetVolume has to come before
// the writing, with the path spelled as the writer reports it.
TVolumeEvents::TVolumeEvents(TZipWriter& zip, std::function<void(int percent)> onPercent)
    : zip_(zip),
      percent_(std::exchange(zip.OnTotalPercentDone, nullptr)),
      noSuchFile_(std::exchange(zip.OnNoSuchFile, nullptr)),
      fileError_(std::exchange(zip.OnFileError, nullptr)),
      startZip_(std::exchange(zip.OnStartZip, nullptr)),
      endZip_(std::exchange(zip.OnEndZip, nullptr)) {
    zip.OnTotalPercentDone = [onPercent = std::move(onPercent)](TZipReader&, int percent) {
        onPercent(percent);
    };
    zip.OnNoSuchFile = [this](TZipWriter&, const std::string& name) {
        if (name == volume_)
            throw EFOpenError("The volume \"" + name + "\" is not in the release folder.");
    };
    zip.OnFileError = [this](TZipWriter&, const std::string& name, const std::string& message) {
        if (name != volume_) return;
        // The writer would leave the file out and go on; a volume ends the build instead.
        constexpr std::string_view leftOut = "; it was left out";
        std::string reason = message;
        // The writer's ending would contradict the one added below, so it is cut off; a message
        // without it is kept whole.
        if (reason.ends_with(leftOut)) reason.resize(reason.size() - leftOut.size());
        throw EFOpenError(reason + "; the build stopped there, and the volume is kept");
    };
    // The writer has the volume open by now and reads it next.
    zip.OnStartZip = [this](TZipWriter&, const std::string& name, TZipHeaderInfo&, bool&) {
        // Stamped before the reading, so a change made during it shows up as a different stamp in
        // the later check.
        if (name == volume_) read_.opened = TBufferedFileStream(name, fmOpenReadShared).Stamp();
    };
    zip.OnEndZip = [this](TZipWriter&, const std::string& name, std::uint32_t size, std::uint32_t,
                          std::uint32_t crc, std::uint64_t) {
        if (name != volume_) return;
        read_.size = size;
        read_.crc = crc;
        // Stays false when the volume never reaches this event, and the check then fails.
        read_.done = true;
    };
}

// The writer outlives this object, so handlers that point into it must not stay behind.
TVolumeEvents::~TVolumeEvents() {
    zip_.OnTotalPercentDone = std::move(percent_);
    zip_.OnNoSuchFile = std::move(noSuchFile_);
    zip_.OnFileError = std::move(fileError_);
    zip_.OnStartZip = std::move(startZip_);
    zip_.OnEndZip = std::move(endZip_);
}

void CheckZipHoldsVolume(const files::TAtomicFile& zip, const std::string& volumePath,
                         const TVolumeRead& read) {
    const std::string volumeName = files::ExtractFileName(volumePath);
    if (!files::FileExists(volumePath))
        throw EFOpenError("The volume \"" + volumePath + "\" is gone.");
    const auto fail = [&] {
        return EInOutError("\"" + zip.Target() + "\" does not hold the volume \"" + volumeName +
                           "\" as it is on disk; the volume is kept.");
    };
    // The cheap tests come first; the volume is opened again only when the writer finished it at
    // its full size.
    if (!read.done || read.size != read.opened.Size ||
        TBufferedFileStream(volumePath, fmOpenReadShared).Stamp() != read.opened)
        throw fail();

    TZipReader reader;
    reader.SetDoProcessMessages(false);
    // The zip is still under its temporary name, so Path is read while messages name Target.
    reader.SetZipName(zip.Path());
    reader.OpenArchive();
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const TZipHeaderInfo& entry = reader.Entry(i);
        if (entry.FullName() != volumeName) continue;
        // The only way to succeed: a missing entry, or a first match with another size or CRC-32,
        // ends in the exception below.
        if (entry.UncompressedSize == read.size && entry.Crc32 == read.crc) return;
        break;
    }
    throw fail();
}

void DeleteOrThrow(const std::string& path) {
    // Unlike TOuterTexts::Remove, a failure here is raised, with the system's reason read after
    // the failed call.
    if (!files::DeleteFile(path))
        throw EInOutError("Cannot delete \"" + path + "\": " + files::LastErrorText());
}
