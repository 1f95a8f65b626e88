// The outer build's zips on a pool of worker threads. Each worker has a writer and a deflater
// of its own, writes the zips it takes to their temporary files and reads each back to check
// that it holds its volume; several workers also flush their own zips to the disk, each while
// it writes its next ones. The calling thread puts the zips in place in volume order (flush to
// the disk where no worker did, rename, delete the volume), so a volume goes only after its own
// zip is safely on the disk, and shows the progress from the workers' counters. Waiting for the
// disk thus overlaps the writing of the next zips, and zips written meanwhile are put in place
// together with one flush of the folder. Nothing here pumps window messages: the window runs the
// whole build on a thread of its own, and the calling thread reads the progress's stop request
// several times a second while it waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packaging/OuterRelease.h"
#include "packaging/OuterVolume.h"
#include "platform/UiSeams.h"

struct TPoolOutcome {
    bool aborted = false;
    // The CRC-32 of each zip put in place, as the writer wrote its bytes, in volume order.
    std::vector<std::uint32_t> zipCrcs;
};

// Writes the jobs' zips into the release folder `folder`, up to `workers` at a time (one at least),
// each worker's writer set with `options`; with `keepCrcs` each zip's CRC-32 is kept. The bar
// stands at 100 for each zip in place plus the running zips' shares; the label names the zip most
// recently started. When the user stops the build the lowest-numbered zip not yet in place is
// finished and put in place and the others are discarded, their volumes kept. When a zip fails
// those before it are still finished and put in place, those after it discarded, and its exception
// is raised: the folder is left as the zips written in turn would leave it.
TPoolOutcome ZipOnPool(const TZipOptions& options, const std::vector<TOuterVolumeJob>& jobs,
                       const std::string& folder, int workers, bool keepCrcs,
                       IOuterProgress& progress, ui::IStatusText& statusBar);
