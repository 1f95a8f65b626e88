// Conversion between a program-side entry name (ANSI on Windows, UTF-8 on Linux, platform
// separators) and the bytes stored in the archive ("/" separators, OEM code page or UTF-8).
#pragma once

#include <cstdint>
#include <string>

// General purpose bit 11: the stored name is UTF-8.
inline constexpr std::uint16_t gpUtf8Name = 0x0800;

struct TStoredName {
    std::string bytes;
    bool utf8;  // bit 11 must be set for these bytes
};

// Backslashes and platform separators become "/". With `keepUtf8` (the entry already carries
// bit 11) the name stays UTF-8. Otherwise Windows converts ANSI to OEM, and Linux writes code
// page 437 when every character exists there, else UTF-8 with bit 11.
TStoredName EncodeEntryName(const std::string& name, bool keepUtf8);
// The reverse: `utf8` as bit 11 says; "/" and a backslash become the platform separator.
std::string DecodeEntryName(const std::string& stored, bool utf8);
