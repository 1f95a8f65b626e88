// Code pages. The program's 8-bit texts (templates, NFO, file_id.diz) are OEM code page 437;
// its strings are ANSI on Windows and UTF-8 on Linux.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace codepage {

// ANSI/OEM conversion of the whole text, keeping one byte per character on Windows
// (CharToOemA / OemToCharA). On Linux: UTF-8 -> code page 437, a character that code page
// 437 lacks becoming its ASCII look-alike or "?" (Cp437Text); and code page 437 -> UTF-8.
std::string CharToOem(const std::string& text);
std::string OemToChar(const std::string& oem);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const std::string& text);

// UTF-8 text as UTF-16LE bytes (the form of texts in a registry export). A byte that is not part
// of well-formed UTF-8 travels as the lone surrogate U+DC80 + byte, so any bytes survive the trip.
std::string Utf8ToUtf16Le(const std::string& text);
// The reverse: lone surrogates U+DC80 to U+DCFF become their bytes again, any other lone
// surrogate U+FFFD. An odd number of bytes is not UTF-16LE: none then.
std::optional<std::string> Utf16LeToUtf8(const std::string& bytes);

// One character of a text in the libraries' own encoding: its bytes and its Unicode code point
// (U+FFFD for bytes that encode none).
struct TTextCharacter {
    std::string bytes;
    char32_t code;
};
// The characters of a text in the libraries' own encoding, UTF-8 on Linux and the ANSI code page
// on Windows, in order.
std::vector<TTextCharacter> SplitCharacters(const std::string& text);

// Byte-exact code page 437 <-> Unicode. With `graphicControls` the bytes 0x01-0x1F and 0x7F map
// to their drawn glyphs (smileys, arrows, the house), as the editors show them; otherwise they are
// the ASCII control characters. Line-break bytes (0x0A, 0x0D) are always themselves.
char32_t Cp437ToUnicode(std::uint8_t byte, bool graphicControls);
// The code page 437 byte for a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t ch, bool graphicControls);

// The plain ASCII stand-in for a typographic character that code page 437 lacks, as editors type
// them: curly quotes, dashes, the ellipsis, odd spaces, (C) and the like; nullptr for others.
const char* AsciiLookAlike(char32_t ch);
// A character as code page 437 text: its byte, else its ASCII look-alike, else "?".
std::string Cp437Text(char32_t ch, bool graphicControls);

}  // namespace codepage
