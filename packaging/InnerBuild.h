// The inner package build without its window: the release folder (release/ReleaseFolder.h),
// creating it, running the driver and counting the volumes. The main window and the command-line
// tool both call it.
#pragma once

#include <optional>
#include <string>

#include "packaging/Compression.h"

// What the Packaging page holds for one inner build.
struct TInnerBuildRequest {
    std::string baseFolder;
    std::string targetFolder;
    std::string innerName;
    std::string sourceFolder;
    std::string otherOptions;
    int volumeIndex = -1;
    int compressionIndex = -1;
    bool recurse = true;
    std::string outerName{};  // the zips' base name, checked before anything runs
};

// Makes the program's folder current, forms and creates the release folder (asking whether to
// go on when it cannot be created, or when it is a symbolic link), runs the archiver through
// `driver` and counts the volumes. A release folder that holds volumes of the inner name already
// (an earlier run's, whose outer build stopped or failed) does not get the archiver again: the
// driver adopts them, and the count is that of the whole release, the disks zipped already
// included. Nothing when the build stopped before the archiver: no release folder could be
// formed, the names or folders cannot be used safely (ReleasePathsRefusal, said as an
// information), or the question was answered No.
std::optional<int> BuildInnerPackage(TCompression& driver, const TInnerBuildRequest& request);
