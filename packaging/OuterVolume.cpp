#include "packaging/OuterVolume.h"

#include <utility>

#include "packaging/Compression.h"
#include "packaging/OuterBuild.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "release/DiskNumber.h"
#include "release/FileIdDizGenerator.h"
#include "zip/Crc32FileStream.h"

std::string OuterDizText(const TOuterRelease& release, int disk, int disks) {
    if (!release.diskNumbers) return JoinCrLf(release.dizLines);
    ReleaseDocument document;
    document.tags = release.tags;
    return JoinCrLf(GenerateFileIdDizForDisk(document, release.dizTemplate, disk, disks));
}

std::vector<TOuterVolumeJob> OuterVolumeJobs(TCompression& driver, const TOuterRelease& release) {
    std::vector<TOuterVolumeJob> jobs;
    const std::string& folder = release.releaseFolder;
    const int disks = driver.volumeCount();
    for (int i = 0;; ++i) {
        const std::string volume = files::ExtractFileName(driver.volumeFileName(i));
        if (volume.empty()) break;
        const std::string zipText = release.outerName + formatDiskNumber(i + 1) + ".zip";
        jobs.push_back({folder + volume,
                        folder + zipText,
                        zipText,
                        {volume, release.nfoName, release.dizName, release.otherFile},
                        folder + release.dizName,
                        OuterDizText(release, i + 1, disks),
                        release.diskNumbers && i > 0});
    }
    return jobs;
}

TVolumeEvents::TVolumeEvents(TZipWriter& zip, std::function<void(int percent)> onPercent)
    : zip_(zip),
      percent_(std::exchange(zip.OnTotalPercentDone, nullptr)),
      noSuchFile_(std::exchange(zip.OnNoSuchFile, nullptr)),
      fileError_(std::exchange(zip.OnFileError, nullptr)) {
    zip.OnTotalPercentDone = [onPercent = std::move(onPercent)](TZipReader&, int percent) {
        onPercent(percent);
    };
    zip.OnNoSuchFile = [this](TZipWriter&, const std::string& name) {
        if (name == volume_)
            throw EFOpenError("The volume \"" + name + "\" is not in the release folder.");
    };
    zip.OnFileError = [this](TZipWriter&, const std::string& name, const std::string& message) {
        if (name == volume_) throw EFOpenError(message);
    };
}

TVolumeEvents::~TVolumeEvents() {
    zip_.OnTotalPercentDone = std::move(percent_);
    zip_.OnNoSuchFile = std::move(noSuchFile_);
    zip_.OnFileError = std::move(fileError_);
}

void CheckZipHoldsVolume(const files::TAtomicFile& zip, const std::string& volumePath) {
    const std::string volumeName = files::ExtractFileName(volumePath);
    files::DirEntry info;
    if (!files::GetEntryInfo(volumePath, info))
        throw EFOpenError("The volume \"" + volumePath + "\" is gone.");
    const std::uint32_t crc = Crc32OfFile(volumePath);

    TZipReader reader;
    reader.SetDoProcessMessages(false);
    reader.SetZipName(zip.Path());
    reader.OpenArchive();
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const TZipHeaderInfo& entry = reader.Entry(i);
        if (entry.FullName() != volumeName) continue;
        if (entry.UncompressedSize == info.size && entry.Crc32 == crc) return;
        break;
    }
    throw EInOutError("\"" + zip.Target() + "\" does not hold the volume \"" + volumeName +
                      "\" as it is on disk; the volume is kept.");
}

void DeleteOrThrow(const std::string& path) {
    if (!files::DeleteFile(path))
        throw EInOutError("Cannot delete \"" + path + "\": " + files::LastErrorText());
}
