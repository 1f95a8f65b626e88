#include "settings/Preferences.h"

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
    return preferences;
}

void WritePreferences(const TPreferences& preferences, const std::string& key) {
    TRegistry registry;
    // When the key cannot be created the first write reports the registry error.
    registry.OpenKey(key, true);
    auto write = [&](const TextSetting& setting, const std::string& text) {
        registry.WriteString(setting.name, text);
    };
    write(setting::GroupName, preferences.groupName);
    write(setting::ShortName, preferences.shortName);
    write(setting::CleanFileIdDiz, preferences.cleanFileIdDiz);
    write(setting::OtherFile, preferences.otherFile);
    write(setting::CleanNFO, preferences.cleanNFO);
    write(setting::PackagedFolder, preferences.packagedFolder);
    write(setting::TagFields, CommaListText(preferences.tagFields));
    write(setting::TagValues, CommaListText(preferences.tagValues));
}
