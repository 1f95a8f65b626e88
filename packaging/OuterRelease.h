// The outer release as the window and the command line both make it: what the build needs to
// know about the release, how its zips are written, and where it reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "release/ReleaseDocument.h"
#include "settings/RegStorage.h"
#include "zip/ZipWriter.h"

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
    std::vector<TTagRow> tags{};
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

// The progress bar's units: 100 for each volume.
inline constexpr std::int64_t OuterUnitsPerVolume = 100;
// The bar's position while the zip after `zippedCount` zipped volumes is `percent` done (a share
// outside 0 to 100 counts as its nearest end).
std::int64_t OuterProgressPosition(int zippedCount, int percent);
// The lines saved as the NFO and file_id.diz files hold them: joined by CR LF, nothing after the
// last one.
std::string JoinCrLf(const std::vector<std::string>& lines);

// How every writer of the outer build is set: entries replaced, wildcards recursive, and (the
// reader's mode) a damaged zip in the way rebuilt from its local headers.
TZipOptions OuterZipOptions();
inline constexpr TIncompleteZipMode OuterIncompleteZipMode = izAssumeBad;

// The release in `releaseFolder` whose zips are named `outerName`, with the NFO, the file_id.diz
// and the tags of `document` and the rest from the settings: the texts' file names, the
// additional file, and the SFV and the disk numbers where the preferences or `writeSfv` and
// `diskNumbers` ask for them (the file_id.diz template is then read).
TOuterRelease OuterReleaseFor(TRegStorage& store, const std::string& releaseFolder,
                              const std::string& outerName, const TReleaseDocument& document,
                              bool writeSfv = false, bool diskNumbers = false);
