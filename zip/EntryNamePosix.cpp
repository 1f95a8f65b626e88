// Linux: names are the file system's bytes in the program, normally UTF-8; the archive holds
// plain ASCII as it is, other UTF-8 names with bit 11, bytes that are not UTF-8 as they are, and
// names from other tools in whatever form their host used.
#include <algorithm>
#include <cstdint>

#include "platform/CodePage.h"
#include "zip/Crc32.h"
#include "zip/EntryNameNative.h"
#include "zip/LittleEndian.h"

namespace entryname {
namespace {

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::uint16_t UnicodePathExtraId = 0x7075;
constexpr std::uint16_t HostUnix = 3;

// The UTF-8 name of an Info-ZIP Unicode path field (version 1, CRC-32 of the stored name, the
// name), when the extra field has one that belongs to these stored bytes.
bool UnicodePathOf(const std::string& extra, const std::string& stored, std::string& name) {
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = le::Get16(p + at);
        const std::size_t size = le::Get16(p + at + 2);
        if (at + 4 + size > extra.size()) return false;
        if (id == UnicodePathExtraId && size >= 5 && p[at + 4] == 1) {
            const std::uint32_t crc = Crc32Update(0, stored.data(), stored.size());
            if (le::Get32(p + at + 5) != crc) return false;  // the name was changed since
            name.assign(extra, at + 9, size - 5);
            return codepage::IsValidUtf8(name);
        }
        at += 4 + size;
    }
    return false;
}

}  // namespace

// The program's names are UTF-8 already (or bytes kept as they are).
std::string ToUtf8(const std::string& name) { return name; }
std::string FromUtf8(const std::string& stored) { return stored; }

TStoredName EncodeOwn(const std::string& slashed) {
    return {slashed, !IsAscii(slashed) && codepage::IsValidUtf8(slashed)};
}

std::string DecodeWithoutUtf8Flag(const std::string& stored, const TNameContext& context) {
    std::string name;
    if (context.extra && UnicodePathOf(*context.extra, stored, name)) return name;
    // A Unix host stores its file names' bytes as they are, UTF-8 or not, and this writer does
    // too: taken as they are, they name the file they came from.
    const bool unixHost = (context.versionMadeBy >> 8) == HostUnix;
    return unixHost ? stored : codepage::OemToChar(stored);
}

}  // namespace entryname

std::string EntryNameKey(const std::string& name) { return name; }
