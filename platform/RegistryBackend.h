// What a registry backend provides to TRegistry: keys by path below a root, and typed values
// of the one open key. The Win32 registry and the Linux hive file each implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Registry.h"

// Registry value type codes, as Windows numbers them.
enum : std::uint32_t { RegSz = 1, RegExpandSz = 2, RegBinary = 3, RegDword = 4 };

struct TRegValue {
    std::uint32_t type = 0;
    std::string data;  // the value's bytes; texts without a terminating zero
    bool operator==(const TRegValue&) const = default;
};

// The four bytes of a REG_DWORD value, least significant first, and back.
inline std::string DwordBytes(std::uint32_t number) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += char((number >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::uint32_t DwordOf(const std::string& bytes)  // `bytes` holds exactly four bytes
{
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(bytes[std::size_t(i)]);
    return number;
}

class TRegistry::Backend {
public:
    virtual ~Backend() = default;
    // `path` is relative to the root, its parts separated by one "\", without a leading or
    // trailing "\"; empty text is the root itself. Opening closes a key opened before.
    virtual bool Open(TRegRoot root, const std::string& path, bool create) = 0;
    virtual void Close() = 0;
    virtual bool KeyExists(TRegRoot root, const std::string& path) = 0;
    virtual bool DeleteKey(TRegRoot root, const std::string& path) = 0;  // with its sub-keys
    // Values of the open key.
    virtual std::optional<TRegValue> Query(const std::string& name) = 0;
    virtual bool Set(const std::string& name, const TRegValue& value) = 0;
    virtual bool DeleteValue(const std::string& name) = 0;
};

// The platform's backend: the Windows registry, or on Linux the hive file.
std::unique_ptr<TRegistry::Backend> MakeRegistryBackend();

// Fault injection for tests: every accessor created afterwards takes its backend from `factory`
// (which may wrap the platform's, to have the system refuse a write, say); nullptr restores the
// platform's own.
using TRegistryBackendFactory = std::unique_ptr<TRegistry::Backend> (*)();
void SetRegistryBackendFactory(TRegistryBackendFactory factory);
