#include "settings/Preferences.h"

#include <algorithm>

#include "settings/CommaList.h"

// Missing and empty texts read as the dialog's defaults (SettingNames.h), so a missing key gives
// the defaults throughout; reading never creates the key.
TPreferences ReadPreferences(const std::string& key) {
    TRegStorage store(key);
    TPreferences preferences;
    preferences.tagFields = ParseCommaList(store.ReadStr(setting::TagFields));
    preferences.tagValues =
        ParseCommaList(store.ReadStr(setting::TagValues, setting::TagValuesInDialog));
    preferences.groupName = store.ReadStr(setting::GroupName);
    preferences.shortName = store.ReadStr(setting::ShortName);
    preferences.cleanFileIdDiz = store.ReadStr(setting::CleanFileIdDiz);
    preferences.cleanNFO = store.ReadStr(setting::CleanNFO);
    preferences.otherFile = store.ReadStr(setting::OtherFile, setting::OtherFileInDialog);
    preferences.packagedFolder =
        store.ReadStr(setting::PackagedFolder, setting::PackagedFolderInDialog);
    preferences.writeSfv = store.ReadFlag(setting::WriteSfv);
    preferences.diskNumbers = store.ReadFlag(setting::DiskNumbers);
    // A text or another type reads as the default, as the outer build reads it.
    preferences.zipJobs = std::max(store.ReadInt(setting::ZipJobs), 0);
    return preferences;
}

std::vector<std::pair<std::string, std::string>> PreferenceTexts(const TPreferences& preferences) {
    return {
        {setting::GroupName.name, preferences.groupName},
        {setting::ShortName.name, preferences.shortName},
        {setting::CleanFileIdDiz.name, preferences.cleanFileIdDiz},
        {setting::OtherFile.name, preferences.otherFile},
        {setting::CleanNFO.name, preferences.cleanNFO},
        {setting::PackagedFolder.name, preferences.packagedFolder},
        {setting::TagFields.name, CommaListText(preferences.tagFields)},
        {setting::TagValues.name, CommaListText(preferences.tagValues)},
    };
}

void WritePreferences(const TPreferences& preferences, const std::string& key) {
    TRegStorage store(key);
    // When the key cannot be created the first write reports the registry error.
    store.OpenSettings(true);
    for (const auto& [name, text] : PreferenceTexts(preferences)) store.WriteStr(name, text);
    store.WriteFlag(setting::WriteSfv, preferences.writeSfv);
    store.WriteFlag(setting::DiskNumbers, preferences.diskNumbers);
    store.WriteInt(setting::ZipJobs, preferences.zipJobs);
}
