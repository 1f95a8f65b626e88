// The outer package build without its window: one zip per inner volume, each holding the volume,
// the NFO, the file_id.diz and the additional file, written by the zip writer into the release
// folder. A volume is deleted only once its zip is on disk and holds it. The progress dialog and
// the command-line tool both run it, each through its own progress interface.
#pragma once

#include <string_view>

#include "packaging/Compression.h"
#include "packaging/OuterRelease.h"
#include "platform/UiSeams.h"

enum class TOuterOutcome { Done, Aborted };
// The progress label a stopped build ends with, for the window's progress dialog.
inline constexpr std::string_view OuterAbortedLabel = "aborted. press OK to continue.";

// The number of zips written at a time for a preference or option of `wanted`: 0 (or less)
// means one for each core the machine has.
int OuterJobs(int wanted);

// Runs the build over the volumes `driver` finds, reporting the bar's position through
// `progress` while each zip is written. Throws the writer's or the file system's exception on any
// failure, leaving the volume being zipped, those after it and the saved texts in the release
// folder: a volume that is missing from the release folder or cannot be read, a zip that cannot be
// written, and a zip that, read back, does not hold the volume's bytes (size and CRC-32) all end
// the build so.
//
// Up to `jobCount` zips (at least one) are written at a time on worker threads, each through a
// writer of its own set up with OuterZipOptions, and put in place on the calling thread in volume
// order (packaging/OuterBuildPool.h); `progress` and `statusBar` are called on the calling thread
// only, which the window runs apart from its own (dialogs/ProgressForm.h). The zips come
// out the same byte for byte whatever the number, and a stop or a failure leaves the release folder
// as it would be had they been written one after the other.
//
// An outer name that is no plain file name (release/ReleaseFolder.h) throws an Exception before
// anything is written.
TOuterOutcome BuildOuterPackage(TCompression& driver, const TOuterRelease& release,
                                IOuterProgress& progress, ui::IStatusText& statusBar,
                                int jobCount = 1);
