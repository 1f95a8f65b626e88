// The hive: registry keys and values held in a text file in the syntax of a registry export
// (see docs/settings.md). Parsing and writing the text; the file handling is in RegistryHive.cpp.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/RegistryBackend.h"

// A text that is not in the hive syntax; the message names the line.
VELDRIN_EXCEPTION(EHiveSyntaxError, Exception);

// Lookups by name and by path take time in proportion to the name or path, not to the number of
// values or keys, so that a hive of any size is read and written in linear time.
struct THiveKey {
    explicit THiveKey(std::string keyPath) : path(std::move(keyPath)) {}

    std::string path;  // full path from the root, as "HKEY_CURRENT_USER\Software\..."
    std::vector<std::pair<std::string, TRegValue>> values;  // in the order they were written

    const TRegValue* Find(const std::string& name) const;
    // False when the value held that already.
    bool Set(const std::string& name, const TRegValue& value);
    bool Remove(const std::string& name);

private:
    std::unordered_map<std::string, std::size_t> byName_;  // lower-case name: index in values
};

// Key paths and value names compare without regard to ASCII case, as in the Windows registry,
// and keep the case they were created with. A key's parents that the file does not list exist
// all the same (Exists), and are written only once something is stored in them.
class Hive {
public:
    Hive() = default;
    Hive(Hive&&) = default;
    Hive& operator=(Hive&&) = default;

    static bool IsRootPath(const std::string& path);

    THiveKey* Find(const std::string& path);
    const THiveKey* Find(const std::string& path) const;
    // A root, a key, or a parent of a key.
    bool Exists(const std::string& path) const;
    // The key alone, as a file lists it, added when absent.
    THiveKey& Add(const std::string& path);
    // The key, created with its missing parents when absent (roots themselves only on demand).
    THiveKey& Create(const std::string& path);
    // Removes the key and every key below it; false when there was none.
    bool RemoveTree(const std::string& path);
    const std::deque<THiveKey>& Keys() const { return keys_; }

private:
    // The key paths part by part (lower case); a node without a key is a parent only.
    struct Node {
        std::unordered_map<std::string, std::unique_ptr<Node>> children;
        THiveKey* key = nullptr;
    };
    const Node* Walk(const std::string& path) const;
    Node& Reach(const std::string& path);
    void Reindex();

    std::deque<THiveKey> keys_;  // in the order they were written; never moved in memory
    std::unique_ptr<Node> root_ = std::make_unique<Node>();
};

// Throws EHiveSyntaxError. An empty text is an empty hive.
Hive ParseHive(const std::string& text);
std::string FormatHive(const Hive& hive);
