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
};

// The file_id.diz of the zip of disk `disk` of `disks`: the one text of the release, or with
// disk numbers that disk's own.
std::string OuterDizText(const TOuterRelease& release, int disk, int disks);

// The jobs for the volumes the driver finds, in volume order.
std::vector<TOuterVolumeJob> OuterVolumeJobs(TCompression& driver, const TOuterRelease& release);

// The writer's events as a volume's zip needs them, for as long as this lives; the writer's
// own handlers come back afterwards. A volume that is not there or cannot be read ends the
// zip before it is written; the NFO, the file_id.diz and the additional file are left out as
// the writer leaves them out. `onPercent` gets the zip's share done.
class TVolumeEvents {
public:
    TVolumeEvents(TZipWriter& zip, std::function<void(int percent)> onPercent);
    ~TVolumeEvents();
    TVolumeEvents(const TVolumeEvents&) = delete;
    TVolumeEvents& operator=(const TVolumeEvents&) = delete;

    void SetVolume(std::string path) { volume_ = std::move(path); }

private:
    TZipWriter& zip_;
    decltype(TZipWriter::OnTotalPercentDone) percent_;
    decltype(TZipWriter::OnNoSuchFile) noSuchFile_;
    decltype(TZipWriter::OnFileError) fileError_;
    std::string volume_;
};

// The zip just written, not yet in place, must hold the volume as it is on disk before the
// volume may go: its directory, read back from the file, lists the volume with the file's size
// and CRC-32. EInOutError, naming the zip, when it does not.
void CheckZipHoldsVolume(const files::TAtomicFile& zip, const std::string& volumePath);

// Deletes a file the build is done with (a volume once its zip holds it, the saved texts at the
// end); EInOutError when it cannot.
void DeleteOrThrow(const std::string& path);
