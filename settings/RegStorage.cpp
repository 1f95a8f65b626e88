/*
 * Keeps settings under one key of the current user's registry or, once KeepInMemory has run, in a
 * map; the reads and writes check for the map first. With the registry, ReadStr and ReadFlag open
 * the key themselves, while ReadInt and the plain writes use the key already open, so OpenSettings
 * must come before them. The archiver methods open a registry key of their own and leave the main
 * one alone.
 */
#include "settings/RegStorage.h"

#include "platform/Exception.h"

TRegStorage::TRegStorage(const std::string& key)
    : registry(std::make_unique<TRegistry>(TRegRoot::CurrentUser)), settingsKey(key) {}

bool TRegStorage::OpenSettings(bool create) { return registry->OpenKey(settingsKey, create); }

// Starts a fresh map, dropping an earlier one. Nothing is taken over from the registry: a name
// that is not in the texts reads as its default until it is written.
void TRegStorage::KeepInMemory(const std::vector<std::pair<std::string, std::string>>& texts) {
    memory.emplace(texts.begin(), texts.end());
}

// Call only while memory is set. The null for a missing name passes through std::get_if, which
// gives null for it as for a value of the other type, so both cases end in the caller's default.
const TRegStorage::Value* TRegStorage::inMemory(const std::string& name) const {
    auto found = memory->find(name);
    return found == memory->end() ? nullptr : &found->second;
}

// A value of another type is a registry error that the caller sees.
std::string TRegStorage::ReadStr(const std::string& name, const std::string& defaultValue) {
    if (memory) {
        const auto* text = std::get_if<std::string>(inMemory(name));
        return text && !text->empty() ? *text : defaultValue;
    }
    // Opened without creating, so reading a setting leaves no key behind.
    if (!OpenSettings()) return defaultValue;
    std::string value = registry->ReadString(name);
    return value.empty() ? defaultValue : value;
}

void TRegStorage::WriteStr(const std::string& name, const std::string& value) {
    if (memory) {
        (*memory)[name] = value;
        return;
    }
    registry->WriteString(name, value);
}

// Reads whatever key is open, without opening it first.
int TRegStorage::ReadInt(const std::string& name, int defaultValue) {
    if (memory) {
        const int* number = std::get_if<int>(inMemory(name));
        return number ? *number : defaultValue;
    }
    // A registry error ends here as the default, whereas ReadStr lets it through to the caller.
    try {
        return registry->ReadInteger(name);
    } catch (const ERegistryException&) {
        return defaultValue;
    }
}

void TRegStorage::WriteInt(const std::string& name, int value) {
    if (memory) {
        (*memory)[name] = value;
        return;
    }
    registry->WriteInteger(name, value);
}

// Non-zero is true; a missing value or one of another type reads as the default.
bool TRegStorage::ReadFlag(const std::string& name, bool defaultValue) {
    if (memory) return ReadInt(name, defaultValue ? 1 : 0) != 0;
    if (!OpenSettings()) return defaultValue;
    return ReadInt(name, defaultValue) != 0;
}

void TRegStorage::WriteFlag(const std::string& name, bool value) {
    if (memory) {
        // Stored as an int because ReadFlag gets its value through ReadInt, which takes any other
        // type as missing.
        WriteInt(name, value ? 1 : 0);
        return;
    }
    registry->WriteBool(name, value);
}

std::string TRegStorage::archiverKey(const std::string& archiver) const {
    return std::string(setting::ArchiversSubKey) + "\\" + archiver;
}

void TRegStorage::ReadArchiverChoices(const std::string& archiver, bool createKey,
                                      std::string& otherParams, int& volumeSize,
                                      int& compressionType) {
    if (memory) {
        // The map is flat, so the path becomes part of the name, as in "archivers\rar\volumeSize",
        // which keeps the archivers' values apart.
        const std::string key = archiverKey(archiver) + "\\";
        otherParams = ReadStr(key + setting::OtherParams, otherParams);
        volumeSize = ReadInt(key + setting::VolumeSize, volumeSize);
        compressionType = ReadInt(key + setting::CompressionType, compressionType);
        return;
    }
    TRegistry archiverRegistry;
    if (!archiverRegistry.OpenKey(settingsKey + "\\" + archiverKey(archiver), createKey)) return;
    // Reads of settings never fail: a value of another type leaves what was passed in.
    auto read = [&archiverRegistry](auto& target, auto reader) {
        try {
            target = reader(archiverRegistry);
        } catch (const ERegistryException&) {}
    };
    read(otherParams, [](TRegistry& r) { return r.ReadString(setting::OtherParams); });
    read(volumeSize, [](TRegistry& r) { return r.ReadInteger(setting::VolumeSize); });
    read(compressionType, [](TRegistry& r) { return r.ReadInteger(setting::CompressionType); });
}

void TRegStorage::WriteArchiverChoices(const std::string& archiver, const std::string& otherParams,
                                       int volumeSize, int compressionType) {
    if (memory) {
        const std::string key = archiverKey(archiver) + "\\";
        WriteStr(key + setting::OtherParams, otherParams);
        WriteInt(key + setting::VolumeSize, volumeSize);
        WriteInt(key + setting::CompressionType, compressionType);
        return;
    }
    const std::string key = settingsKey + "\\" + archiverKey(archiver);
    TRegistry archiverRegistry;
    // Unlike the read, which returns quietly, a write that cannot open its key is reported, so the
    // caller does not take the choices for stored.
    if (!archiverRegistry.OpenKey(key, true))
        throw ERegistryException("Failed to create key " + key);
    // The values go in one by one: if a later write throws, the earlier ones stay stored.
    archiverRegistry.WriteString(setting::OtherParams, otherParams);
    archiverRegistry.WriteInteger(setting::VolumeSize, volumeSize);
    archiverRegistry.WriteInteger(setting::CompressionType, compressionType);
}
