// Conversion between a program-side entry name (ANSI on Windows, UTF-8 on Linux, platform
// separators) and the bytes stored in the archive ("/" separators, OEM code page or UTF-8).
#pragma once

#include <cstdint>
#include <string>

// General purpose bit 11: the stored name is UTF-8.
inline constexpr std::uint16_t gpUtf8Name = 0x0800;

// "Version made by" of the entries this program writes: format 2.0 on the host whose name and
// attribute conventions they follow (MS-DOS on Windows, Unix on Linux, whose readers take the
// file mode from the high half of the external attributes).
#ifdef _WIN32
inline constexpr std::uint16_t OwnVersionMadeBy = 20;
#else
inline constexpr std::uint16_t OwnVersionMadeBy = (3 << 8) | 20;
#endif

struct TStoredName {
    std::string bytes;
    bool utf8;  // bit 11 must be set for these bytes
};

// Backslashes and platform separators become "/". With `keepUtf8` (the entry already carries
// bit 11) the name is stored in UTF-8. Otherwise Windows converts ANSI to OEM, or to UTF-8 with
// bit 11 when the OEM code page lacks a character of the name; Linux writes a plain ASCII name
// as it is and any other as UTF-8 with bit 11 (bytes that are not UTF-8 as they are).
TStoredName EncodeEntryName(const std::string& name, bool keepUtf8);

// What a stored name is read with: the flag word, "version made by" (its high byte names the
// host) and the record's extra field, which may carry a Unicode path field.
struct TNameContext {
    std::uint16_t flags = 0;
    std::uint16_t versionMadeBy = 0;
    const std::string* extra = nullptr;
};

// The reverse, with "/" and a backslash becoming the platform separator. Bit 11 means UTF-8
// (on Windows converted to ANSI, a character ANSI lacks written <U+XXXX>).
// On Linux a name is UTF-8 too when an Info-ZIP Unicode path field (0x7075) whose CRC matches
// the stored bytes gives it; otherwise the bytes of a Unix host are the name as they are
// (UTF-8 or not, as that host's file names are), and those of any other host code page 437.
// Windows reads every name without bit 11 in its OEM code page.
std::string DecodeEntryName(const std::string& stored, const TNameContext& context);

// The form in which entry names (Directory followed by Filename) are compared when an entry is
// replaced, freshened or found twice: as they are on Linux, where letter case tells files
// apart, and with A-Z taken as a-z on Windows, where it does not.
std::string EntryNameKey(const std::string& name);
