#include "zip/EntryName.h"

#include <zlib.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "zip/LittleEndian.h"

namespace {

[[maybe_unused]] bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::uint16_t UnicodePathExtraId = 0x7075;
[[maybe_unused]] constexpr std::uint16_t HostUnix = 3;

// The UTF-8 name of an Info-ZIP Unicode path field (version 1, CRC-32 of the stored name, the
// name), when the extra field has one that belongs to these stored bytes.
[[maybe_unused]] bool UnicodePathOf(const std::string& extra, const std::string& stored,
                                    std::string& name) {
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = le::Get16(p + at);
        const std::size_t size = le::Get16(p + at + 2);
        if (at + 4 + size > extra.size()) return false;
        if (id == UnicodePathExtraId && size >= 5 && p[at + 4] == 1) {
            const auto crc =
                static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(stored.data()),
                                                 static_cast<uInt>(stored.size())));
            if (le::Get32(p + at + 5) != crc) return false;  // the name was changed since
            name.assign(extra, at + 9, size - 5);
            return codepage::IsValidUtf8(name);
        }
        at += 4 + size;
    }
    return false;
}

}  // namespace

TStoredName EncodeEntryName(const std::string& name, bool keepUtf8) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::replace(slashed.begin(), slashed.end(), files::PathDelim, '/');
    if (keepUtf8) return {slashed, true};
#ifdef _WIN32
    return {codepage::CharToOem(slashed), false};
#else
    if (IsAscii(slashed) || !codepage::IsValidUtf8(slashed)) return {slashed, false};
    return {slashed, true};
#endif
}

std::string DecodeEntryName(const std::string& stored, const TNameContext& context) {
    std::string name;
    if ((context.flags & gpUtf8Name) != 0) {
        name = stored;
    } else {
#ifdef _WIN32
        name = codepage::OemToChar(stored);
#else
        const bool unixHost = (context.versionMadeBy >> 8) == HostUnix;
        if (!(context.extra && UnicodePathOf(*context.extra, stored, name)))
            name = unixHost && codepage::IsValidUtf8(stored) ? stored : codepage::OemToChar(stored);
#endif
    }
    // A backslash written by a careless tool separates folders too, as it does when writing.
    std::replace(name.begin(), name.end(), '/', files::PathDelim);
    std::replace(name.begin(), name.end(), '\\', files::PathDelim);
    return name;
}
