// One volume's share of the outer build: what its zip holds and is called, and the steps that
// check a written zip and put it in place. The build runs them, one zip per worker thread, on a
// pool (packaging/OuterBuildPool.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "zip/ZipWriter.h"

class TCompression;
struct TOuterRelease;

// What one zip is written from; a job reads only its own inputs, so jobs may run side by side.
struct TOuterVolumeJob {
    std::string volumePath;  // the volume in the release folder
    std::string zipPath;     // the zip beside it
    std::string zipText;     // the zip's file name, as the label shows it
    // What the zip holds, in entry order: the volume, the NFO, the file_id.diz and the
    // additional file.
    std::vector<std::string> files;
    std::string dizPath;  // the file_id.diz among `files`, saved for the first disk
    std::string dizText;  // what this zip's file_id.diz holds
    bool ownDiz = false;  // it differs from the one saved (a later disk's number)
    // Where a zip with a file_id.diz of its own has it written, under the same name: a folder
    // of its disk's number in the texts' folder (TOuterTexts), made for the zip alone.
    std::string ownDizFolder;
};

// Where an outer build starts: the disks before `firstDisk` have their zips already (an earlier
// build of the same volumes stopped or failed after them), and `disks` counts the whole release.
struct TOuterStart {
    int firstDisk = 1;
    int disks = 0;
};

// From the lowest volume the driver finds on. EInOutError when a disk before it has no zip, or
// when a volume is missing between two others: the volumes are then not all of the release, and
// their numbers would not be the disks' (or the build would leave those after the gap).
TOuterStart FindOuterStart(TCompression& driver, const TOuterRelease& release);

// The zip of disk `disk`: the outer name, the disk number and ".zip".
std::string OuterZipName(const TOuterRelease& release, int disk);

// The texts the zips take, written into a folder the build makes for itself in the release
// folder (files::CreatePrivateDir: a name nothing else has), under the names the zips store
// them by, so that no file of the user's is ever written over or removed: the NFO and the first
// disk's file_id.diz in it, each later disk's own file_id.diz in a folder of that disk inside it.
// It removes what it wrote and the folders it made, and nothing else.
class TOuterTexts {
public:
    // The start of the folder's name; a folder so named that a killed build left is reported by
    // the release check.
    static constexpr const char* FolderPrefix = ".veldrin-texts-";

    TOuterTexts(const TOuterRelease& release, const std::string& firstDiz);
    ~TOuterTexts();
    TOuterTexts(const TOuterTexts&) = delete;
    TOuterTexts& operator=(const TOuterTexts&) = delete;

    const std::string& Folder() const { return folder_; }
    const std::string& NfoPath() const { return nfo_; }
    const std::string& DizPath() const { return diz_; }

private:
    void Remove();

    std::string folder_, nfo_, diz_;
};

// The file_id.diz of the zip of disk `disk` of `disks`: the one text of the release, or with
// disk numbers that disk's own.
std::string OuterDizText(const TOuterRelease& release, int disk, int disks);

// The jobs for the volumes the driver finds from `start` on, in volume order, with the texts of
// `texts`.
std::vector<TOuterVolumeJob> OuterVolumeJobs(TCompression& driver, const TOuterRelease& release,
                                             const TOuterStart& start, const TOuterTexts& texts);

// What the writer read of the volume: the file as it was when the writer opened it, and the
// size and CRC-32 of the bytes it compressed.
struct TVolumeRead {
    TFileStamp opened;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool done = false;  // the volume was compressed
};

// The writer's events as a volume's zip needs them, for as long as this lives; the writer's
// own handlers come back afterwards. A volume that is not there or cannot be read ends the
// zip before it is written; the NFO, the file_id.diz and the additional file are left out as
// the writer leaves them out. `onPercent` gets the zip's share done; Read() what the writer
// read of the volume.
class TVolumeEvents {
public:
    TVolumeEvents(TZipWriter& zip, std::function<void(int percent)> onPercent);
    ~TVolumeEvents();
    TVolumeEvents(const TVolumeEvents&) = delete;
    TVolumeEvents& operator=(const TVolumeEvents&) = delete;

    void SetVolume(std::string path) { volume_ = std::move(path); }
    const TVolumeRead& Read() const { return read_; }

private:
    TZipWriter& zip_;
    decltype(TZipWriter::OnTotalPercentDone) percent_;
    decltype(TZipWriter::OnNoSuchFile) noSuchFile_;
    decltype(TZipWriter::OnFileError) fileError_;
    decltype(TZipWriter::OnStartZip) startZip_;
    decltype(TZipWriter::OnEndZip) endZip_;
    std::string volume_;
    TVolumeRead read_;
};

// The zip just written, not yet in place, must hold the volume as it is on disk before the
// volume may go, which the check proves without reading the volume again: the volume is still
// the file the writer read, of the same size and last written and changed at the same moments
// as when the writer opened it, so the bytes read were its bytes throughout; and the zip's
// directory, read back from the file, lists the volume with the size and CRC-32 of those bytes.
// EInOutError, naming the zip, when it does not.
void CheckZipHoldsVolume(const files::TAtomicFile& zip, const std::string& volumePath,
                         const TVolumeRead& read);

// Deletes a file the build is done with (a volume once its zip holds it, the saved texts at the
// end); EInOutError when it cannot.
void DeleteOrThrow(const std::string& path);
