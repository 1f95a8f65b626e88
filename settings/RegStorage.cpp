#include "settings/RegStorage.h"

#include "platform/Exception.h"

TRegStorage::TRegStorage(const std::string& key)
    : registry(std::make_unique<TRegistry>(RegRoot::CurrentUser)), settingsKey(key) {}

bool TRegStorage::OpenSettings() { return registry->OpenKey(settingsKey, false); }

// A value of another type is a registry error that the caller sees.
std::string TRegStorage::ReadStr(const std::string& name, const std::string& defaultValue) {
    if (!OpenSettings()) return defaultValue;
    std::string value = registry->ReadString(name);
    return value.empty() ? defaultValue : value;
}

void TRegStorage::WriteStr(const std::string& name, const std::string& value) {
    registry->WriteString(name, value);
}

// Reads whatever key is open, without opening it first.
int TRegStorage::ReadInt(const std::string& name, int defaultValue) {
    try {
        return registry->ReadInteger(name);
    } catch (const ERegistryException&) {
        return defaultValue;
    }
}

void TRegStorage::WriteInt(const std::string& name, int value) {
    registry->WriteInteger(name, value);
}

// Non-zero is true; a missing value or one of another type reads as the default.
bool TRegStorage::ReadFlag(const std::string& name, bool defaultValue) {
    if (!OpenSettings()) return defaultValue;
    return ReadInt(name, defaultValue) != 0;
}

void TRegStorage::WriteFlag(const std::string& name, bool value) {
    registry->WriteBool(name, value);
}
