#include "packaging/OuterBuild.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "release/DiskNumber.h"
#include "release/FileIdDizGenerator.h"
#include "release/Sfv.h"
#include "zip/Crc32FileStream.h"
#include "zip/ZipWriter.h"

namespace {

// The writer's events as the build needs them, for as long as the build runs; the caller's own
// handlers come back afterwards.
class TBuildEvents {
public:
    TBuildEvents(TZipWriter& zip, IOuterProgress& progress, const int& zippedCount)
        : zip_(zip),
          percent_(std::exchange(zip.OnTotalPercentDone, nullptr)),
          noSuchFile_(std::exchange(zip.OnNoSuchFile, nullptr)),
          fileError_(std::exchange(zip.OnFileError, nullptr)),
          keepCrc_(zip.KeepOutputCrc()) {
        zip.OnTotalPercentDone = [&progress, &zippedCount](TZipReader&, int percent) {
            progress.SetPosition(OuterProgressPosition(zippedCount, percent));
        };
        // A volume that is not there or cannot be read ends the build before its zip is
        // written; the NFO, the file_id.diz and the additional file are left out as the
        // writer leaves them out.
        zip.OnNoSuchFile = [this](TZipWriter&, const std::string& name) {
            if (name == volume_)
                throw EFOpenError("The volume \"" + name + "\" is not in the release folder.");
        };
        zip.OnFileError = [this](TZipWriter&, const std::string& name, const std::string& message) {
            if (name == volume_) throw EFOpenError(message);
        };
    }
    ~TBuildEvents() {
        zip_.OnTotalPercentDone = std::move(percent_);
        zip_.OnNoSuchFile = std::move(noSuchFile_);
        zip_.OnFileError = std::move(fileError_);
        zip_.SetKeepOutputCrc(keepCrc_);
    }
    TBuildEvents(const TBuildEvents&) = delete;
    TBuildEvents& operator=(const TBuildEvents&) = delete;

    void SetVolume(std::string path) { volume_ = std::move(path); }

private:
    TZipWriter& zip_;
    decltype(TZipWriter::OnTotalPercentDone) percent_;
    decltype(TZipWriter::OnNoSuchFile) noSuchFile_;
    decltype(TZipWriter::OnFileError) fileError_;
    bool keepCrc_;
    std::string volume_;
};

// The zip just written must hold the volume as it is on disk before the volume may go: its
// directory, read back from the file, lists the volume with the file's size and CRC-32.
void CheckZipHoldsVolume(const std::string& zipName, const std::string& volumePath) {
    const std::string volumeName = files::ExtractFileName(volumePath);
    files::DirEntry info;
    if (!files::GetEntryInfo(volumePath, info))
        throw EFOpenError("The volume \"" + volumePath + "\" is gone.");
    const std::uint32_t crc = Crc32OfFile(volumePath);

    TZipReader reader;
    reader.SetDoProcessMessages(false);
    reader.SetZipName(zipName);
    reader.OpenArchive();
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const TZipHeaderInfo& entry = reader.Entry(i);
        if (entry.FullName() != volumeName) continue;
        if (entry.UncompressedSize == info.size && entry.Crc32 == crc) return;
        break;
    }
    throw EInOutError("\"" + zipName + "\" does not hold the volume \"" + volumeName +
                      "\" as it is on disk; the volume is kept.");
}

// The file_id.diz of the zip of disk `disk` of `disks`: the one text of the release, or with
// disk numbers that disk's own.
std::string DizText(const TOuterRelease& release, int disk, int disks) {
    if (!release.diskNumbers) return JoinCrLf(release.dizLines);
    ReleaseDocument document;
    document.tags = release.tags;
    return JoinCrLf(GenerateFileIdDizForDisk(document, release.dizTemplate, disk, disks));
}

void WriteReleaseSfv(const std::string& path, const std::vector<TSfvLine>& lines) {
    std::tm now{};
    files::LocalTime(std::time(nullptr), now);
    WriteSfv(path, lines, now);
}

void DeleteOrThrow(const std::string& path) {
    if (!files::DeleteFile(path))
        throw EInOutError("Cannot delete \"" + path + "\": " + files::LastErrorText());
}

}  // namespace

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
                                IOuterProgress& progress, ui::IStatusText& statusBar) {
    statusBar.SetText(
        "internal packager: preparing to zip the files to create the final release...");
    const std::string& folder = release.releaseFolder;
    zip.SetRootDir(folder);
    zip.SetDestDir(folder);

    const std::string nfoPath = folder + release.nfoName;
    const std::string dizPath = folder + release.dizName;
    files::WriteFileAtomically(nfoPath, JoinCrLf(release.nfoLines));
    const int volumeCount = driver.volumeCount();
    files::WriteFileAtomically(dizPath, DizText(release, 1, volumeCount));

    progress.SetPosition(0);
    progress.SetMaximum(std::int64_t{volumeCount} * OuterUnitsPerVolume);
    int zippedCount = 0;
    bool aborted = false;
    std::vector<TSfvLine> sfvLines;
    {
        TBuildEvents events(zip, progress, zippedCount);
        if (release.writeSfv) zip.SetKeepOutputCrc(true);
        for (int i = 0;; ++i) {
            const std::string volume = files::ExtractFileName(driver.volumeFileName(i));
            if (volume.empty()) break;
            const std::string zipText = release.outerName + formatDiskNumber(i + 1) + ".zip";
            progress.SetLabel("currently zipping disk " + zipText);

            const std::string volumePath = folder + volume;
            events.SetVolume(volumePath);
            if (release.diskNumbers && i > 0)
                files::WriteFileAtomically(dizPath, DizText(release, i + 1, volumeCount));
            zip.FilesList().clear();
            zip.SetZipName(folder + zipText);
            zip.FilesList() = {volume, release.nfoName, release.dizName, release.otherFile};
            statusBar.SetText("internal packager: currently zipping disk " + zipText);
            zip.ZipFiles();

            CheckZipHoldsVolume(zip.ZipName(), volumePath);
            sfvLines.push_back({zipText, zip.OutputCrc()});
            DeleteOrThrow(volumePath);
            ++zippedCount;
            progress.SetPosition(std::int64_t{zippedCount} * OuterUnitsPerVolume);
            if (progress.AbortRequested()) {
                aborted = true;
                break;
            }
        }
    }
    progress.SetLabel(aborted ? "aborted. press OK to continue." : "done.");
    DeleteOrThrow(nfoPath);
    DeleteOrThrow(dizPath);
    // Last, so that a build that fails anywhere leaves no SFV of zips it did not finish.
    if (release.writeSfv && !aborted && !sfvLines.empty())
        WriteReleaseSfv(folder + release.outerName + ".sfv", sfvLines);
    statusBar.SetText("Ready...");
    return aborted ? TOuterOutcome::Aborted : TOuterOutcome::Done;
}
