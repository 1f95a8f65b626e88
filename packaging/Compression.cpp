/*
 * Turns a request and an archiver's table into command-line arguments, and finds the volumes an
 * archiver left by probing names in sequence. targetFolder and innerName say which volumes the
 * driver stands for; AdoptVolumes points them at an earlier run's, and createArchive closes a new
 * run by setting the name and the generated state. The archiver's stored choices go through the
 * session's store or one opened for the call.
 */
#include "packaging/Compression.h"

#include <set>
#include <utility>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "release/DiskNumber.h"
#include "settings/SettingNames.h"

namespace {

std::string VolumeSwitch(const TArchiverTable& table, int volumeIndex) {
    if (volumeIndex >= 0 && volumeIndex < int(table.volumeSizes.size()))
        return table.volumeSizes[std::size_t(volumeIndex)].switchText;
    return table.otherVolumeSwitch;
}

// An index outside the list goes on as it is, as does any index where the levels are the indices.
std::string CompressionSwitch(const TArchiverTable& table, int compressionIndex) {
    int level = compressionIndex;
    // 7-Zip's index 4 becomes level 7 and so "-mx7"; RAR has no levels, so its index 3 gives
    // "-m3".
    if (compressionIndex >= 0 && compressionIndex < int(table.compressionLevels.size()))
        level = table.compressionLevels[std::size_t(compressionIndex)];
    return table.compressionSwitch + std::to_string(level);
}

// The path goes on as one argument, never split again, whatever the folder and name hold.
std::string ArchivePath(const TArchiverTable& table, const TArchiveRequest& request) {
    // The short folder gets its separator here, since only releaseFolder is sure to end in one.
    if (table.archivePath == TArchivePathForm::ShortForm && request.shortReleaseFolder &&
        request.shortReleaseFolder->find(' ') == std::string::npos)
        return TCompression::addBackslash(*request.shortReleaseFolder) + request.innerName +
               table.archiveExtension;
    return request.releaseFolder + request.innerName + table.archiveExtension;
}

}  // namespace

std::string VolumesSoFarText(int volumes) {
    return std::to_string(volumes) + (volumes == 1 ? " volume" : " volumes") + " so far";
}

TCompression::TCompression(ui::IStatusText& statusBar, std::string settingsKey)
    : statusBar(statusBar), settingsKey_(std::move(settingsKey)) {}

// Stops at the first missing file: with volumes 0, 1 and 3 present the count is 2.
int TCompression::volumeCount() {
    int count = 0;
    while (!volumeFileName(count).empty()) ++count;
    return count;
}

int TCompression::ListedVolumes(const std::string& folder, const std::string& name) const {
    // The listing holds keys, so each candidate name has to go through FileNameKey before it is
    // looked up.
    const std::set<std::string> listed = files::FileNameKeys(folder);
    int count = 0;
    while (listed.count(files::FileNameKey(VolumeName(name, count)))) ++count;
    return count;
}

TCompression::TVolumesFound TCompression::VolumesFound() {
    TVolumesFound found;
    // One probe is enough when volume 0 exists, and the folder is then not listed.
    int limit = 1;
    try {
        if (volumeFileName(0).empty())
            limit = static_cast<int>(files::ListDirectory(targetFolder).size());
    } catch (const EInOutError&) {
        return found;  // no folder, no volume
    }
    // With volumes 0 to 2 replaced by three zips and volumes 3 and 4 left, the folder has five
    // entries, so index 3 is within the limit: first is 3 and count becomes 2. An empty folder
    // gives limit 0 and no probe.
    for (int index = 0; index < limit && found.first < 0; ++index)
        if (!volumeFileName(index).empty()) found.first = index;
    if (found.first >= 0)
        while (!volumeFileName(found.first + found.count).empty()) ++found.count;
    return found;
}

bool TCompression::AdoptVolumes(const std::string& folder, const std::string& name) {
    // VolumesFound looks in targetFolder, so the new folder and name are put in place before the
    // search and put back when it finds nothing.
    const std::string folderBefore =
        std::exchange(targetFolder, addBackslash(files::FullPath(addBackslash(folder))));
    const std::string nameBefore = std::exchange(innerName, name);
    if (VolumesFound().first < 0) {
        targetFolder = folderBefore;
        innerName = nameBefore;
        return false;
    }
    // An earlier run's outcome, perhaps a stopped one, says nothing about the adopted volumes.
    lastRun.reset();
    adopted_ = true;
    generated = true;
    return true;
}

// Reads lastRun, so a driver has to store its run's outcome before calling this.
void TCompression::createArchive(const std::string&, const std::string& name, const std::string&,
                                 const std::string&, int, int, bool) {
    adopted_ = false;
    statusBar.SetText("Ready...");
    // The volumes of a stopped run are not the release's (BuildInnerPackage deletes them).
    generated = !(lastRun && lastRun->stopped);
    // After a stopped run innerName keeps the name of the last completed one.
    if (generated) innerName = name;
}

std::string TCompression::runningText(const std::string& program) {
    std::optional<std::string> found = process::FindProgram(program);
    return "Running " + (found ? files::ExtractFileName(*found) : program) +
           " to create inner files...";
}

std::string TCompression::addBackslash(const std::string& path) {
    return files::IncludeTrailingDelimiter(path);
}

std::string TCompression::twoDigits(int n) { return formatDiskNumber(n); }

// RAR's index 1 is number 0, padded to ".r00"; 7-Zip's offset of -1 makes index 1 number 2, so
// ".7z.002".
std::string TCompression::volumeExtension(const TArchiverTable& table, int index) {
    if (index == 0) return table.firstExtension;
    const int number = index - table.laterNumberOffset;
    std::string digits = std::to_string(number);
    if (int(digits.size()) < table.numberDigits)
        digits.insert(0, std::size_t(table.numberDigits) - digits.size(), '0');
    // Numbers that fit their digits end here under every rule, as do longer ones under MoreDigits:
    // 7-Zip's index 999 gives ".7z.1000".
    if (int(digits.size()) == table.numberDigits ||
        table.pastLastNumber == TPastLastNumber::MoreDigits)
        return table.laterExtension + digits;
    // ARJ's index 100 gives ".100", without the "a".
    if (table.pastLastNumber == TPastLastNumber::NumberAlone) return "." + digits;
    // The letter moves on by one for each time the digits run out, and they start again.
    int limit = 1;
    // Two digits give a limit of 100. RAR's index 101 is number 100, so the letter moves on by 1
    // and the remainder is 0: ".s00".
    for (int i = 0; i < table.numberDigits; ++i) limit *= 10;
    std::string extension = table.laterExtension;
    extension.back() = static_cast<char>(extension.back() + number / limit);
    digits = std::to_string(number % limit);
    // The remainder is below limit, so it never has more than numberDigits digits and the padding
    // count cannot go negative.
    digits.insert(0, std::size_t(table.numberDigits) - digits.size(), '0');
    return extension + digits;
}

std::vector<std::string> TCompression::ComposeArguments(const TArchiverTable& table,
                                                        const TArchiveRequest& request,
                                                        std::string_view mask) {
    std::vector<std::string> arguments{table.program, "a"};
    if (request.recurse)
        arguments.push_back("-r");
    else if (table.noRecurseSwitch)
        arguments.push_back(table.noRecurseSwitch);
    // Answers the archiver's questions with yes, so that it does not stop to wait for a reply.
    arguments.push_back("-y");
    arguments.push_back("-v" + VolumeSwitch(table, request.volumeIndex));
    arguments.push_back(CompressionSwitch(table, request.compressionIndex));
    // The one text that is meant as switches: the user's "Other options:".
    for (std::string& option : process::SplitCommandLine(request.otherOptions))
        arguments.push_back(std::move(option));
    arguments.push_back(ArchivePath(table, request));
    arguments.emplace_back(mask);
    return arguments;
}

// Through the session's store when there is one, else through a store on the driver's key.
void TCompression::readArchiverSettings(const std::string& archiverName, std::string& otherParams,
                                        int& volumeSize, int& compressionType) {
    // Gives a store opened for this call a place to live until the function returns; it stays
    // empty when a session store is set.
    std::optional<TRegStorage> own;
    TRegStorage& store = sessionStore_ ? *sessionStore_ : own.emplace(settingsKey_);
    store.ReadArchiverChoices(archiverName, keyMadeOnRead_, otherParams, volumeSize,
                              compressionType);
}

void TCompression::writeArchiverSettings(const std::string& archiverName,
                                         const std::string& otherParams, int volumeSize,
                                         int compressionType) {
    // The store is chosen as for reading, but keyMadeOnRead_ has no say in a write.
    std::optional<TRegStorage> own;
    TRegStorage& store = sessionStore_ ? *sessionStore_ : own.emplace(settingsKey_);
    store.WriteArchiverChoices(archiverName, otherParams, volumeSize, compressionType);
}
