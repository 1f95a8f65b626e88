// Windows only: between UTF-16, which the system's "W" functions give, and the program's
// 8-bit strings, for the places where names come from the system (the command line, folder
// listings), so that a character a code page lacks is noticed instead of becoming a best-fit
// look-alike or "?", which is a wildcard.
#pragma once

#include <optional>
#include <string>

namespace widetext {

// The text in the code page (CP_ACP, CP_OEMCP, CP_UTF8), or nothing when a character has no
// exact form there.
std::optional<std::string> Narrow(const std::wstring& text, unsigned codePage);
// 8-bit text in the code page as UTF-16.
std::wstring Widen(const std::string& text, unsigned codePage);
// The text for a message in the ANSI code page: what the code page lacks is written <U+XXXX>.
std::string Describe(const std::wstring& text);

}  // namespace widetext
