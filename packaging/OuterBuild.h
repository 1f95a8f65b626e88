// The outer package build without its window: one zip per inner volume, each holding the volume,
// the NFO, the file_id.diz and the additional file, written by the zip writer into the release
// folder. A volume is deleted only once its zip is on disk and holds it. The progress dialog and
// the command-line tool both run it, each through its own progress interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packaging/Compression.h"
#include "platform/UiSeams.h"
#include "release/ReleaseDocument.h"

class TZipWriter;

// What one outer build needs to know about the release.
struct TOuterRelease {
    std::string releaseFolder;  // full path with trailing separator (release/ReleaseFolder.h)
    std::string outerName;      // the zips' base name, before the two-digit number
    std::string nfoName;        // file names only, as the entries are stored
    std::string dizName;
    std::vector<std::string> nfoLines;  // code page 437 lines, saved joined by CR LF
    std::vector<std::string> dizLines;
    std::string otherFile;  // full path of the additional file; empty when none is set

    // Write "<outerName>.sfv" into the release folder after the last zip, with the CRC-32 each
    // zip's bytes had as they were written. A build that is aborted or fails writes none.
    bool writeSfv = false;
    // Give each zip a file_id.diz of its own, generated from `dizTemplate` with the release's
    // `tags` and that zip's number in the disks field ("[01/12]"), in place of `dizLines`.
    bool diskNumbers = false;
    std::vector<std::string> dizTemplate{};
    std::vector<TagRow> tags{};
};

// Where the build reports, and how it learns that the user asked to stop.
class IOuterProgress {
public:
    virtual ~IOuterProgress() = default;
    virtual void SetLabel(const std::string& text) = 0;
    virtual void SetMaximum(std::int64_t maximum) = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    // Read several times a second while the zips are written, and after each is put in place.
    virtual bool AbortRequested() = 0;
};

enum class TOuterOutcome { Done, Aborted };

// The progress bar's units: 100 for each volume.
inline constexpr std::int64_t OuterUnitsPerVolume = 100;
// The bar's position while the zip after `zippedCount` zipped volumes is `percent` done (a share
// outside 0 to 100 counts as its nearest end).
std::int64_t OuterProgressPosition(int zippedCount, int percent);
// The lines saved as the NFO and file_id.diz files hold them: joined by CR LF, nothing after the
// last one.
std::string JoinCrLf(const std::vector<std::string>& lines);

// The number of zips written at a time for a preference or option of `wanted`: 0 (or less)
// means one for each core the machine has.
int OuterJobs(int wanted);

// Runs the build over the volumes `driver` finds, reporting the bar's position through
// `progress` while each zip is written (it takes over the writer's OnTotalPercentDone for the
// build). Throws the writer's or the file system's exception on any failure, leaving the volume
// being zipped, those after it and the saved texts in the release folder: a volume that is
// missing from the release folder or cannot be read, a zip that cannot be written, and a zip
// that, read back, does not hold the volume's bytes (size and CRC-32) all end the build so.
//
// Up to `jobCount` zips (at least one) are written at a time on worker threads, each through a
// writer set up as `zip` is, and put in place on the calling thread in volume order
// (packaging/OuterBuildPool.h), which pumps the window's messages meanwhile. The zips come out
// the same byte for byte whatever the number, and a stop or a failure leaves the release folder
// as it would be had they been written one after the other.
//
// An outer name that is no plain file name (release/ReleaseFolder.h) throws an Exception before
// anything is written.
TOuterOutcome BuildOuterPackage(TZipWriter& zip, TCompression& driver, const TOuterRelease& release,
                                IOuterProgress& progress, ui::IStatusText& statusBar,
                                int jobCount = 1);
