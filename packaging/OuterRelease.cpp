/*
 * Turns the settings and a release document into the plain values an outer build works from, and
 * finished zips into a bar position. OuterReleaseFor reads the store while it fills the struct, so
 * later steps need only the struct.
 */
#include "packaging/OuterRelease.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "release/TextLines.h"
#include "settings/SettingNames.h"

std::int64_t OuterProgressPosition(int zippedCount, int percent) {
    // With 3 zips done and 45 percent this gives 3 * 100 + 45 = 345, multiplied in 64 bits.
    return std::int64_t{zippedCount} * OuterUnitsPerVolume + std::clamp(percent, 0, 100);
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

TZipOptions OuterZipOptions() {
    TZipOptions options;
    options.zipAction = zaReplace;
    options.recurse = true;
    return options;
}

TOuterRelease OuterReleaseFor(TRegStorage& store, const std::string& releaseFolder,
                              const std::string& outerName, const TReleaseDocument& document,
                              bool writeSfv, bool diskNumbers) {
    // The values follow the member order of TOuterRelease; two swapped strings would still
    // compile.
    TOuterRelease release{
        releaseFolder,
        outerName,
        files::ExtractFileName(store.ReadStr(setting::CleanNFO, setting::CleanNFOInOuterBuild)),
        files::ExtractFileName(
            store.ReadStr(setting::CleanFileIdDiz, setting::CleanFileIdDizInOuterBuild)),
        document.nfo,
        document.fileIdDiz,
        files::ProgramHomePath(store.ReadStr(setting::OtherFile))};
    // An argument can switch an option on, but false leaves the stored setting in force.
    release.writeSfv = writeSfv || store.ReadFlag(setting::WriteSfv);
    release.diskNumbers = diskNumbers || store.ReadFlag(setting::DiskNumbers);
    if (release.diskNumbers) {
        release.dizTemplate =
            LoadLines(files::ProgramHomePath(store.ReadStr(setting::CleanFileIdDiz)));
        release.tags = document.tags;
    }
    return release;
}
