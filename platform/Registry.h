// TRegistry: the registry accessor. On Windows it wraps the registry functions; on Linux the
// keys live in a hive file (see docs/settings.md). One accessor holds at most one open key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class TRegRoot { CurrentUser, ClassesRoot };
enum class TRegDataType { None, String, ExpandString, Integer, Binary, Unknown };

class TRegistry {
public:
    explicit TRegistry(TRegRoot root = TRegRoot::CurrentUser);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    TRegRoot RootKey() const;
    void SetRootKey(TRegRoot root);  // closes an open key

    // Opens `key` ("\Software\..." is relative to the root; a leading "\" is optional) for full
    // access. Without `canCreate` a missing key fails; with it the key and its missing parents
    // are created. Returns false on failure; an open key is closed first either way.
    bool OpenKey(const std::string& key, bool canCreate);
    bool HasOpenKey() const;
    std::string CurrentPath() const;
    void CloseKey();
    bool KeyExists(const std::string& key);
    // Deletes a key with all its sub-keys; false when it could not be deleted.
    bool DeleteKey(const std::string& key);

    bool ValueExists(const std::string& name);
    TRegDataType GetDataType(const std::string& name);  // None when missing

    // Reads: a missing text value reads as empty text; any other missing value, a value of the
    // wrong type or no open key throws ERegistryException naming the value.
    std::string ReadString(const std::string& name);    // REG_SZ, or REG_EXPAND_SZ unexpanded
    std::int32_t ReadInteger(const std::string& name);  // REG_DWORD
    bool ReadBool(const std::string& name);             // REG_DWORD, non-zero is true

    // Writes to the open key; failure (no key open, a write the system refuses) throws
    // ERegistryException.
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, std::int32_t value);
    void WriteBool(const std::string& name, bool value);
    bool DeleteValue(const std::string& name);

    class Backend;  // the platform's implementation

private:
    std::unique_ptr<Backend> backend_;
    TRegRoot root_;
    bool keyOpen_ = false;
    std::string currentPath_;
};
