// The inner package build without its window: the release folder (release/ReleaseFolder.h),
// creating it, running the driver and counting the volumes. The main window and the command-line
// tool both call it.
#pragma once

#include <functional>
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

// How an inner build ended. The front ends put it into their own words.
struct TInnerOutcome {
    enum class Kind {
        NoTargetFolder,      // no release folder could be formed
        Refused,             // the names or folders cannot be used safely: `refusal` says why
        Declined,            // a question about the release folder was answered No
        CommandLineTooLong,  // the archiver's command line is too long; nothing ran
        Ran,                 // the archiver was started (or could not be): `run`, `volumes`
        Adopted,             // an earlier run's volumes were taken over, from `firstVolume` on
        Stopped,             // OnWaiting stopped the archiver; the volumes it made are deleted
    };
    Kind kind = Kind::Declined;
    std::string refusal{};
    process::TRunResult run{};
    // The volumes of the release, those of an earlier run zipped already included.
    int volumes = 0;
    std::string firstVolume{};  // Adopted: the file name of the first volume taken
};

// Asks the user `text`, Yes = true; `defaultNo` for a question that a press of Enter should
// answer No.
using TInnerQuestion = std::function<bool(const std::string& text, bool defaultNo)>;

// Forms the release folder (a relative one below the program's folder) and creates it (asking
// through `ask` whether to go on when it cannot be created, or when it is a symbolic link), runs
// the archiver through `driver` and counts the volumes. A release folder that holds volumes of the
// inner name already (an earlier run's, whose outer build stopped or failed) does not get the
// archiver again: the driver adopts them. Names and folders that cannot be used safely
// (ReleasePathsRefusal) are refused before anything is asked. When the driver's OnWaiting stops
// the archiver, the files that the run added under the volume names of the inner name are
// deleted, and nothing else: what the folder held before the archiver started stays.
TInnerOutcome BuildInnerPackage(TCompression& driver, const TInnerBuildRequest& request,
                                const TInnerQuestion& ask);

// What the user is told of `outcome`, in the words both front ends use: why nothing was built, or
// that the volumes of an earlier run were taken over, or that the archiver was stopped. Empty text
// for a run of the archiver (each front end names its failures its own way) and for a question
// answered No.
std::string InnerOutcomeText(const TInnerOutcome& outcome);
