#include "settings/Preferences.h"

#include <algorithm>

#include "platform/Exception.h"
#include "settings/CommaList.h"

TPreferences ReadPreferences(const std::string& key) {
    TRegistry registry;
    bool open = registry.OpenKey(key, false);
    // Without the key every setting reads as empty text, and so as its default.
    auto read = [&](const TextSetting& setting, const char* byDefault) {
        std::string text = open ? registry.ReadString(setting.name) : std::string();
        return text.empty() ? std::string(byDefault) : text;
    };

    TPreferences preferences;
    preferences.tagFields = ParseCommaList(read(setting::TagFields, setting::TagFields.byDefault));
    preferences.tagValues = ParseCommaList(read(setting::TagValues, setting::TagValuesInDialog));
    preferences.groupName = read(setting::GroupName, setting::GroupName.byDefault);
    preferences.shortName = read(setting::ShortName, setting::ShortName.byDefault);
    preferences.cleanFileIdDiz = read(setting::CleanFileIdDiz, setting::CleanFileIdDiz.byDefault);
    preferences.cleanNFO = read(setting::CleanNFO, setting::CleanNFO.byDefault);
    preferences.otherFile = read(setting::OtherFile, setting::OtherFileInDialog);
    preferences.packagedFolder = read(setting::PackagedFolder, setting::PackagedFolderInDialog);
    auto flag = [&](const FlagSetting& setting) {
        return open && registry.ValueExists(setting.name) ? registry.ReadBool(setting.name)
                                                          : setting.byDefault;
    };
    preferences.writeSfv = flag(setting::WriteSfv);
    preferences.diskNumbers = flag(setting::DiskNumbers);
    if (open && registry.ValueExists(setting::ZipJobs.name)) {
        try {
            preferences.zipJobs = std::max(registry.ReadInteger(setting::ZipJobs.name), 0);
        } catch (const ERegistryException&) {
            // A text or another type: the default, as the outer build reads it.
        }
    }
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
    TRegistry registry;
    // When the key cannot be created the first write reports the registry error.
    registry.OpenKey(key, true);
    for (const auto& [name, text] : PreferenceTexts(preferences)) registry.WriteString(name, text);
    registry.WriteBool(setting::WriteSfv.name, preferences.writeSfv);
    registry.WriteBool(setting::DiskNumbers.name, preferences.diskNumbers);
    registry.WriteInteger(setting::ZipJobs.name, preferences.zipJobs);
}
