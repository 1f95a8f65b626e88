#include "packaging/InnerBuild.h"

#include <algorithm>
#include <set>

#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "platform/FolderLinks.h"
#include "platform/ProgramHome.h"
#include "release/ReleaseFolder.h"

namespace {

// "3 zips (a01.zip, a02.zip, a03.zip)": a count and the first names.
std::string Named(const std::vector<std::string>& names, const char* noun) {
    constexpr std::size_t Shown = 3;
    std::string text = std::to_string(names.size()) + " " + noun + (names.size() == 1 ? "" : "s");
    for (std::size_t i = 0; i < names.size() && i < Shown; ++i)
        text += (i == 0 ? " (" : ", ") + names[i];
    return text + (names.size() > Shown ? ", ...)" : ")");
}

// What a folder made before holds, as the question names it: "2 zips (...) and 1 other file
// (...)"; empty text when it holds no file.
std::string HeldFiles(const std::string& folder) {
    std::vector<std::string> zips, others;
    for (const files::TDirEntry& entry : files::ListDirectory(folder)) {
        if (entry.attributes & files::faDirectory) continue;
        const bool zip = entry.name.size() > 4 &&
                         SameTextAscii(entry.name.substr(entry.name.size() - 4), ".zip");
        (zip ? zips : others).push_back(entry.name);
    }
    std::sort(zips.begin(), zips.end());
    std::sort(others.begin(), others.end());
    if (zips.empty() && others.empty()) return std::string();
    if (others.empty()) return Named(zips, "zip");
    if (zips.empty()) return Named(others, "file");
    return Named(zips, "zip") + " and " + Named(others, "other file");
}

// Deletes the volumes of `name` that a stopped run left in `folder`: the files under a volume
// name that `before` does not hold. The run wrote its volumes in order, so their numbers are
// below the count of the files there are now.
void DeleteStoppedVolumes(const TCompression& driver, const std::string& folder,
                          const std::string& name, const std::set<std::string>& before) {
    const std::set<std::string> now = files::FileNameKeys(folder);
    for (int index = 0; index < int(now.size()); ++index) {
        const std::string key = files::FileNameKey(driver.VolumeName(name, index));
        if (now.count(key) && !before.count(key))
            files::DeleteFile(files::IncludeTrailingDelimiter(folder) +
                              driver.VolumeName(name, index));
    }
}

}  // namespace

TInnerOutcome BuildInnerPackage(TCompression& driver, const TInnerBuildRequest& request,
                                const TInnerQuestion& ask) {
    using Kind = TInnerOutcome::Kind;
    // A relative base folder or source folder lies below the program's folder.
    std::string folder = ReleaseFolder(request.baseFolder, request.targetFolder);
    if (folder.empty()) return {Kind::NoTargetFolder};
    if (std::optional<std::string> refusal =
            ReleasePathsRefusal({request.baseFolder, request.targetFolder, request.innerName,
                                 request.outerName, request.sourceFolder}))
        return {Kind::Refused, *refusal};
    // A link is named as one: what the user goes on with is another folder.
    if (std::optional<std::string> target = files::SymbolicLinkTarget(folder)) {
        if (!ask("Target directory \"" + folder + "\" is a symbolic link to \"" + *target +
                     "\": the volumes and zips would be written there. Continue?",
                 false))
            return {Kind::Declined};
    } else if (files::DirectoryExists(folder) || !files::ForceDirectories(folder)) {
        // A missing folder is made with its missing parents (a base folder not made yet would
        // otherwise fail only in the archiver); an existing one, or one that cannot be made,
        // asks. One that holds the files of an earlier release says so, and a press of Enter
        // keeps them.
        const std::string held = files::DirectoryExists(folder) ? HeldFiles(folder) : "";
        const bool goOn =
            held.empty()
                ? ask("Target directory \"" + folder +
                          "\" aldready exists (or cannot be created). Continue?",
                      false)
                : ask("Target directory \"" + folder + "\" already holds " + held +
                          ". The archiver and the outer build write over files of the same "
                          "names. Continue?",
                      true);
        if (!goOn) return {Kind::Declined};
    }
    // The archiver would add the source to the volumes an earlier run left (a stopped or failed
    // build): they are taken as they are, for the outer build to carry on with.
    if (driver.AdoptVolumes(folder, request.innerName)) {
        const TCompression::TVolumesFound found = driver.VolumesFound();
        TInnerOutcome outcome{Kind::Adopted};
        outcome.volumes = found.first + found.count;
        outcome.firstVolume = files::ExtractFileName(driver.volumeFileName(found.first));
        return outcome;
    }
    const std::set<std::string> before = files::FileNameKeys(folder);
    driver.createArchive(folder, request.innerName, files::ProgramHomePath(request.sourceFolder),
                         request.otherOptions, request.volumeIndex, request.compressionIndex,
                         request.recurse);
    if (!driver.LastRun()) return {Kind::CommandLineTooLong};
    if (driver.LastRun()->stopped) {
        DeleteStoppedVolumes(driver, driver.TargetFolder(), request.innerName, before);
        TInnerOutcome outcome{Kind::Stopped};
        outcome.run = *driver.LastRun();
        return outcome;
    }
    TInnerOutcome outcome{Kind::Ran};
    outcome.run = *driver.LastRun();
    outcome.volumes = driver.volumeCount();
    return outcome;
}

std::string InnerOutcomeText(const TInnerOutcome& outcome) {
    switch (outcome.kind) {
        case TInnerOutcome::Kind::NoTargetFolder:
            return "Please enter a target folder first.";
        case TInnerOutcome::Kind::Refused:
            return outcome.refusal;
        case TInnerOutcome::Kind::CommandLineTooLong:
            return "Command line too long for the archiver.";
        case TInnerOutcome::Kind::Adopted:
            return "The release folder holds the volumes of an earlier run, from \"" +
                   outcome.firstVolume +
                   "\" on; the archiver is not run over them again, and the outer build carries on "
                   "with them (to make them anew, empty the folder first).";
        case TInnerOutcome::Kind::Stopped:
            return "Stopped: the archiver was ended, and the volumes it had made were deleted; "
                   "the release folder holds what it held before.";
        case TInnerOutcome::Kind::Declined:
        case TInnerOutcome::Kind::Ran:
            break;
    }
    return std::string();
}
