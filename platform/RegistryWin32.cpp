// The Windows registry through the "A" registry functions.
#include <vector>

#include "platform/RegistryBackend.h"
#include "platform/WinApi.h"

namespace {

HKEY RootHandle(TRegRoot root) {
    return root == TRegRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
}

// Deletes `sub` below `parent` after all of its own sub-keys, which the registry requires.
bool DeleteTree(HKEY parent, const std::string& sub) {
    HKEY key;
    if (RegOpenKeyExA(parent, sub.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    DWORD subKeys = 0, longest = 0;
    bool ok = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    // The names are gathered before anything is deleted: enumeration goes by index, and deleting a
    // sub-key during it would shift the ones after it.
    std::vector<std::string> names;
    // The reported longest name leaves out the terminator, which the enumeration also writes,
    // hence the extra byte.
    std::vector<char> name(longest + 1);
    for (DWORD i = 0; ok && i < subKeys; ++i) {
        // Set anew on each turn, since the call takes the buffer size in it and gives back the
        // name's length.
        DWORD length = DWORD(name.size());
        if (RegEnumKeyExA(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            names.emplace_back(name.data(), length);
    }
    // The recursive call stands before `&& ok` so that it runs even after an earlier child has
    // failed.
    for (const std::string& child : names) ok = DeleteTree(key, child) && ok;
    RegCloseKey(key);
    return ok && RegDeleteKeyA(parent, sub.c_str()) == ERROR_SUCCESS;
}

class TWin32Backend final : public TRegistry::Backend {
public:
    ~TWin32Backend() override { Close(); }

    bool Open(TRegRoot root, const std::string& path, bool create) override {
        // The backend holds one key at a time; the former handle is released even if the new key
        // then fails to open.
        Close();
        LONG result = create
                          ? RegCreateKeyExA(RootHandle(root), path.c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                          : RegOpenKeyExA(RootHandle(root), path.c_str(), 0, KEY_ALL_ACCESS, &key_);
        if (result != ERROR_SUCCESS) key_ = nullptr;
        return key_ != nullptr;
    }

    void Close() override {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }

    // Uses a handle of its own, so the key held in `key_` stays open. A key that exists but may
    // not be read also gives false.
    bool KeyExists(TRegRoot root, const std::string& path) override {
        HKEY key;
        if (RegOpenKeyExA(RootHandle(root), path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    bool DeleteKey(TRegRoot root, const std::string& path) override {
        return DeleteTree(RootHandle(root), path);
    }

    std::optional<TRegValue> Query(const std::string& name) override {
        DWORD type = 0, size = 0;
        // The first call passes no buffer and learns only the type and the size in bytes.
        if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        TRegValue value{type, std::string(size, '\0')};
        // An empty value needs no second read. If the data has grown since the first call, the
        // buffer is too small and the result is nothing.
        if (size &&
            RegQueryValueExA(key_, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(value.data.data()), &size) != ERROR_SUCCESS)
            return std::nullopt;
        value.data.resize(size);
        if ((type == RegSz || type == RegExpandSz) && !value.data.empty() &&
            value.data.back() == '\0')
            value.data.pop_back();  // the stored terminator
        return value;
    }

    bool Set(const std::string& name, const TRegValue& value) override {
        std::string data = value.data;
        // String types are stored with their terminator, which Query takes off again: "abc" is
        // written as 4 bytes and read back as 3 characters. Other types pass through byte for
        // byte.
        if (value.type == RegSz || value.type == RegExpandSz) data += '\0';
        return RegSetValueExA(key_, name.c_str(), 0, value.type,
                              reinterpret_cast<const BYTE*>(data.data()),
                              DWORD(data.size())) == ERROR_SUCCESS;
    }

    bool DeleteValue(const std::string& name) override {
        return RegDeleteValueA(key_, name.c_str()) == ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace

std::unique_ptr<TRegistry::Backend> MakeRegistryBackend() {
    return std::make_unique<TWin32Backend>();
}
