#include "settings/RegStorage.h"

#include "platform/Exception.h"

TRegStorage::TRegStorage(const std::string& key)
    : registry(std::make_unique<TRegistry>(RegRoot::CurrentUser)), settingsKey(key) {}

bool TRegStorage::OpenSettings(bool create) { return registry->OpenKey(settingsKey, create); }

void TRegStorage::KeepInMemory(const std::vector<std::pair<std::string, std::string>>& texts) {
    memory.emplace(texts.begin(), texts.end());
}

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
        WriteInt(name, value ? 1 : 0);
        return;
    }
    registry->WriteBool(name, value);
}
