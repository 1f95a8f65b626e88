/*
 * Turns typed reads and writes into calls on a backend that knows only raw bytes with a type code.
 * Value calls work on the one open key, so OpenKey must succeed first; KeyExists and DeleteKey
 * take a path of their own and need no open key. Paths are normalised before the backend sees
 * them. An exception from the backend becomes false in OpenKey, KeyExists and DeleteKey, but
 * passes through the value calls.
 */
#include "platform/Registry.h"

#include "platform/Exception.h"
#include "platform/RegistryBackend.h"

namespace {

// "\Software\\X\" and "Software\X" name the same key: the parts joined by one backslash.
std::string NormalizeKey(const std::string& key) {
    std::string path;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string::npos) end = key.size();
        // In "\Software\\X\" the starts 0, 10 and 13 give an empty part (end == start) and add
        // nothing. Backslashes alone thus come out as empty text, the root itself.
        if (end > start) path += (path.empty() ? "" : "\\") + key.substr(start, end - start);
        start = end + 1;
    }
    return path;
}

[[noreturn]] void GetFailed(const std::string& name) {
    throw ERegistryException("Failed to get data for '" + name + "'");
}

[[noreturn]] void InvalidType(const std::string& name) {
    throw ERegistryException("Invalid data type for '" + name + "'");
}

TRegistryBackendFactory backendFactory = nullptr;

}  // namespace

void SetRegistryBackendFactory(TRegistryBackendFactory factory) { backendFactory = factory; }

TRegistry::TRegistry(TRegRoot root)
    : backend_(backendFactory ? backendFactory() : MakeRegistryBackend()), root_(root) {}

TRegistry::~TRegistry() { CloseKey(); }

TRegRoot TRegistry::RootKey() const { return root_; }

void TRegistry::SetRootKey(TRegRoot root) {
    // The open key lies below the old root, so it is closed before the root changes.
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    std::string path = NormalizeKey(key);
    try {
        keyOpen_ = backend_->Open(root_, path, canCreate);
    } catch (const Exception&) {
        keyOpen_ = false;
    }
    // Set only on success, and in its normalised form; after a failure it stays empty from
    // CloseKey.
    if (keyOpen_) currentPath_ = path;
    return keyOpen_;
}

bool TRegistry::HasOpenKey() const { return keyOpen_; }

std::string TRegistry::CurrentPath() const { return currentPath_; }

void TRegistry::CloseKey() {
    // The backend is told only when a key is open, so closing twice does no harm.
    if (keyOpen_) backend_->Close();
    keyOpen_ = false;
    currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key) {
    try {
        return backend_->KeyExists(root_, NormalizeKey(key));
    } catch (const Exception&) {
        return false;
    }
}

bool TRegistry::DeleteKey(const std::string& key) {
    std::string path = NormalizeKey(key);
    if (path.empty()) return false;  // never the root itself
    try {
        return backend_->DeleteKey(root_, path);
    } catch (const Exception&) {
        return false;
    }
}

bool TRegistry::ValueExists(const std::string& name) {
    return keyOpen_ && backend_->Query(name).has_value();
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
    // Without an open key the answer is None, the same as for a missing value; the reads below
    // throw instead.
    std::optional<TRegValue> value = keyOpen_ ? backend_->Query(name) : std::nullopt;
    if (!value) return TRegDataType::None;
    switch (value->type) {
        case RegSz:
            return TRegDataType::String;
        case RegExpandSz:
            return TRegDataType::ExpandString;
        case RegDword:
            return TRegDataType::Integer;
        case RegBinary:
            return TRegDataType::Binary;
        default:
            return TRegDataType::Unknown;
    }
}

std::string TRegistry::ReadString(const std::string& name) {
    if (!keyOpen_) GetFailed(name);
    std::optional<TRegValue> value = backend_->Query(name);
    if (!value) return std::string();
    if (value->type != RegSz && value->type != RegExpandSz) InvalidType(name);
    return value->data.substr(0, value->data.find('\0'));  // a text ends at its first zero
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
    if (!keyOpen_) GetFailed(name);
    std::optional<TRegValue> value = backend_->Query(name);
    if (!value) GetFailed(name);
    // The type alone does not promise the length, and DwordOf indexes four bytes unchecked.
    if (value->type != RegDword || value->data.size() != 4) InvalidType(name);
    // Undoes WriteInteger's cast: the bytes FE FF FF FF give 0xFFFFFFFE, which is -2.
    return static_cast<std::int32_t>(DwordOf(value->data));
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

static void Write(bool keyOpen, TRegistry::Backend& backend, const std::string& name,
                  const TRegValue& value) {
    // With no key open the backend is not called; its false becomes the same exception, while one
    // it throws itself keeps its own text.
    if (!keyOpen || !backend.Set(name, value))
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    Write(keyOpen_, *backend_, name, TRegValue{RegSz, value});
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    Write(keyOpen_, *backend_, name, TRegValue{RegExpandSz, value});
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    Write(keyOpen_, *backend_, name,
          TRegValue{RegDword, DwordBytes(static_cast<std::uint32_t>(value))});
}

void TRegistry::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

bool TRegistry::DeleteValue(const std::string& name) {
    // Having no open key gives false here, where the writes throw.
    return keyOpen_ && backend_->DeleteValue(name);
}
