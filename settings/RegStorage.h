// TRegStorage: the settings store through which the main window and the packaging code read and
// write the values of the program's Settings key. Reads take a default and never fail.
#pragma once

#include <memory>
#include <string>

#include "platform/Registry.h"

inline constexpr const char* SettingsKey = "\\Software\\Morvane\\Tessik\\Settings";

class TRegStorage {
public:
    // `key` is the program's Settings key; tests pass a key of their own.
    explicit TRegStorage(const std::string& key = SettingsKey);

    bool OpenSettings();

    std::string ReadStr(const std::string& name, const std::string& defaultValue);
    void WriteStr(const std::string& name, const std::string& value);
    int ReadInt(const std::string& name, int defaultValue);
    void WriteInt(const std::string& name, int value);
    bool ReadFlag(const std::string& name, bool defaultValue);
    void WriteFlag(const std::string& name, bool value);

private:
    std::unique_ptr<TRegistry> registry;
    std::string settingsKey;
};
