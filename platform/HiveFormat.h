// The hive: registry keys and values held in a text file in the syntax of a registry export
// (see docs/settings.md). Parsing and writing the text; the file handling is in RegistryHive.cpp.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/RegistryBackend.h"

// A text that is not in the hive syntax; the message names the line.
VELDRIN_EXCEPTION(EHiveSyntaxError, Exception);

struct HiveKey {
    std::string path;  // full path from the root, as "HKEY_CURRENT_USER\Software\..."
    std::vector<std::pair<std::string, RegValue>> values;  // in the order they were written

    const RegValue* Find(const std::string& name) const;
    void Set(const std::string& name, const RegValue& value);
    bool Remove(const std::string& name);
};

// Key paths and value names compare without regard to ASCII case, as in the Windows registry,
// and keep the case they were created with.
class Hive {
public:
    static bool IsRootPath(const std::string& path);

    HiveKey* Find(const std::string& path);
    const HiveKey* Find(const std::string& path) const;
    // The key, created with its missing parents when absent (roots themselves only on demand).
    HiveKey& Create(const std::string& path);
    // Removes the key and every key below it; false when there was none.
    bool RemoveTree(const std::string& path);
    const std::vector<HiveKey>& Keys() const { return keys_; }

private:
    std::vector<HiveKey> keys_;
};

// Throws EHiveSyntaxError. An empty text is an empty hive.
Hive ParseHive(const std::string& text);
std::string FormatHive(const Hive& hive);
