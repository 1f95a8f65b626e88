// TRegStorage: the settings store, the one way into the registry for the values of the program's
// Settings key: the main window, the command line, the preferences dialog and the packaging code
// read and write them through it, by the descriptors of SettingNames.h. Reads take a default.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Registry.h"
#include "settings/SettingNames.h"

inline constexpr const char* SettingsKey = "\\Software\\Morvane\\Tessik\\Settings";

class TRegStorage {
public:
    // `key` is the program's Settings key; tests pass a key of their own.
    explicit TRegStorage(const std::string& key = SettingsKey);

    // Opens the key, with `create` making it and its missing parents; false when it cannot.
    bool OpenSettings(bool create = false);

    std::string ReadStr(const std::string& name, const std::string& defaultValue);
    void WriteStr(const std::string& name, const std::string& value);
    int ReadInt(const std::string& name, int defaultValue);
    void WriteInt(const std::string& name, int value);
    bool ReadFlag(const std::string& name, bool defaultValue);
    void WriteFlag(const std::string& name, bool value);

    // The same by the settings' descriptors, each read with the descriptor's default or, for a
    // reader that uses another on purpose, with that reader's default from SettingNames.h.
    std::string ReadStr(const TTextSetting& setting) {
        return ReadStr(setting.name, setting.byDefault);
    }
    std::string ReadStr(const TTextSetting& setting, const char* readerDefault) {
        return ReadStr(setting.name, readerDefault);
    }
    void WriteStr(const TTextSetting& setting, const std::string& value) {
        WriteStr(setting.name, value);
    }
    int ReadInt(const TIntSetting& setting) { return ReadInt(setting.name, setting.byDefault); }
    void WriteInt(const TIntSetting& setting, int value) { WriteInt(setting.name, value); }
    bool ReadFlag(const TFlagSetting& setting) { return ReadFlag(setting.name, setting.byDefault); }
    void WriteFlag(const TFlagSetting& setting, bool value) { WriteFlag(setting.name, value); }

    // The choices stored for one archiver ("arj", "rar", "ace") in its key below
    // Settings\archivers\: the "Other options" text, the volume size and the compression level.
    // What cannot be read keeps the value passed in (a missing text reads as empty); `createKey`
    // makes the archiver's key on the way, else a missing key reads as the values passed in.
    void ReadArchiverChoices(const std::string& archiver, bool createKey, std::string& otherParams,
                             int& volumeSize, int& compressionType);
    // Throws ERegistryException when the values cannot be written.
    void WriteArchiverChoices(const std::string& archiver, const std::string& otherParams,
                              int volumeSize, int compressionType);

    // From now on the store keeps the settings in memory, starting from `texts`: reads and writes
    // no longer reach the registry. For a session whose user declined to store any settings.
    // Reads see what the session wrote; missing values read as their defaults.
    void KeepInMemory(const std::vector<std::pair<std::string, std::string>>& texts);
    bool InMemory() const { return memory.has_value(); }

private:
    using Value = std::variant<std::string, int>;
    const Value* inMemory(const std::string& name) const;
    std::string archiverKey(const std::string& archiver) const;

    std::unique_ptr<TRegistry> registry;
    std::string settingsKey;
    std::optional<std::map<std::string, Value>> memory;
};
