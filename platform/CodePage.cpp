/*
 * Converts text between UTF-8, UTF-16LE, code page 437 and Unicode code points. DecodeUtf8 is the
 * strict decoder behind the validity check, the UTF-16LE output and, outside Windows,
 * SplitCharacters and CharToOem; it moves forward even on an error, so the loops built on it end.
 * The code page functions read the same tables in both directions and fall back to ASCII
 * look-alikes. On Windows, SplitCharacters, CharToOem and OemToChar ask the system instead of
 * using the tables.
 */
#include "platform/CodePage.h"

#include "platform/WinApi.h"

namespace codepage {
namespace {

// The upper half of code page 437, bytes 0x80 to 0xFF.
constexpr char16_t UpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The glyphs drawn for the control bytes 0x00 to 0x1F (0x00 stays empty).
constexpr char16_t ControlGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char16_t HouseGlyph = 0x2302;  // byte 0x7F

// What editors and word processors type in place of the plain characters, with the ASCII that
// text converters put back: the common part of the usual transliteration tables.
constexpr struct {
    char32_t ch;
    // Can be several characters long, so a replacement may lengthen the text: U+2026 becomes three
    // dots.
    const char* ascii;
} LookAlikes[] = {
    {0x00A9, "(C)"}, {0x00AD, "-"},    {0x00AE, "(R)"}, {0x00D7, "x"},   {0x02BC, "'"},
    {0x02C6, "^"},   {0x02DC, "~"},    {0x2002, " "},   {0x2003, " "},   {0x2004, " "},
    {0x2005, " "},   {0x2006, " "},    {0x2007, " "},   {0x2008, " "},   {0x2009, " "},
    {0x200A, " "},   {0x2010, "-"},    {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},
    {0x2014, "-"},   {0x2015, "-"},    {0x2018, "'"},   {0x2019, "'"},   {0x201A, ","},
    {0x201B, "'"},   {0x201C, "\""},   {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},
    {0x2022, "o"},   {0x2024, "."},    {0x2025, ".."},  {0x2026, "..."}, {0x202F, " "},
    {0x2032, "'"},   {0x2033, "\""},   {0x2039, "<"},   {0x203A, ">"},   {0x2044, "/"},
    {0x205F, " "},   {0x2122, "(TM)"}, {0x2212, "-"},   {0x2215, "/"},   {0x2217, "*"},
    {0x2223, "|"},   {0x2236, ":"},    {0x223C, "~"},   {0x3000, " "},
};

// One UTF-8 character from `text` at `pos`; advances `pos`. Malformed input gives -1 and
// skips one byte.
long DecodeUtf8(const std::string& text, std::size_t& pos) {
    // Made unsigned because char may be signed, and bytes from 0x80 up would then compare as
    // negative.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    // The high bits of the lead byte give the length: 110xxxxx starts two bytes, 1110xxxx three,
    // 11110xxx four. A stray continuation byte (10xxxxxx) or a byte from 0xF8 up gets 0.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return -1;
    }
    // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x0F, leaving 2; the loop
    // then makes 0x82 and finally 0x20AC, the euro sign.
    long ch = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives one error and then "A".
            ++pos;
            return -1;
        }
        ch = (ch << 6) | (next & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. C0 80 decodes to 0 in two
    // bytes, below 0x80, and is refused as overlong.
    constexpr long minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ch < minimum[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += length;
    return ch;
}

// Writes the shortest form without checking the value, so callers must keep surrogates and values
// past U+10FFFF away. U+2014 becomes E2 80 94.
void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

// Low byte first. The unit must fit in 16 bits, so characters from U+10000 up have to be split
// into a pair beforehand.
void AppendUtf16Le(std::string& out, char32_t unit) {
    out += char(unit & 0xFF);
    out += char(unit >> 8);
}

// The byte is added whole, so 0xE9 travels as U+DCE9. Well-formed UTF-8 cannot hold surrogates, so
// no real character is mistaken for an escaped byte.
constexpr char32_t EscapedByteBase = 0xDC00;  // U+DC80 + byte for the bytes 0x80 to 0xFF

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte, bool graphicControls) {
    if (byte >= 0x80) return UpperHalf[byte - 0x80];
    if (graphicControls && byte != '\n' && byte != '\r') {
        if (byte < 0x20) return ControlGlyphs[byte];
        if (byte == 0x7F) return HouseGlyph;
    }
    return byte;
}

int UnicodeToCp437(char32_t ch, bool graphicControls) {
    if (ch < 0x80) {
        // In graphic mode these bytes stand for glyphs, so the control character itself has no
        // byte: U+001B gives -1, while the arrow U+2190 gives 0x1B.
        bool drawnInstead =
            graphicControls && ch != 0 && ch != '\n' && ch != '\r' && (ch < 0x20 || ch == 0x7F);
        return drawnInstead ? -1 : int(ch);
    }
    for (int i = 0; i < 128; ++i)
        if (UpperHalf[i] == ch) return 0x80 + i;
    if (graphicControls) {
        if (ch == HouseGlyph) return 0x7F;
        // Starts at 1 because entry 0 is no glyph. The glyphs in the line-break slots are passed
        // over, so U+25D9 (slot 0x0A) gives -1 just as Cp437ToUnicode never yields it.
        for (int i = 1; i < 32; ++i)
            if (ControlGlyphs[i] == ch && i != '\n' && i != '\r') return i;
    }
    return -1;
}

const char* AsciiLookAlike(char32_t ch) {
    for (const auto& lookAlike : LookAlikes)
        if (lookAlike.ch == ch) return lookAlike.ascii;
    return nullptr;
}

std::string Cp437Text(char32_t ch, bool graphicControls) {
    // An exact byte wins over the look-alike: U+2022 gives byte 0x07 with graphicControls, but "o"
    // without. The test admits 0, which is a valid byte.
    if (int byte = UnicodeToCp437(ch, graphicControls); byte >= 0)
        return std::string(1, char(byte));
    const char* ascii = AsciiLookAlike(ch);
    return ascii ? ascii : "?";
}

bool IsValidUtf8(const std::string& text) {
    for (std::size_t pos = 0; pos < text.size();)
        if (DecodeUtf8(text, pos) < 0) return false;
    return true;
}

std::string Utf8ToUtf16Le(const std::string& text) {
    std::string out;
    // An upper bound: a single byte, well-formed or not, gives two bytes, and longer sequences
    // give no more than two per input byte.
    out.reserve(text.size() * 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t at = pos;
        const long ch = DecodeUtf8(text, pos);
        if (ch < 0) {
            // The decoder fails only on a lead byte of 0x80 or more, so the unit falls within
            // U+DC80 to U+DCFF, the range Utf16LeToUtf8 turns back into bytes.
            AppendUtf16Le(out, EscapedByteBase + static_cast<unsigned char>(text[at]));
        } else if (ch >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give D83D and its low ten
            // bits, 0x200, give DE00.
            AppendUtf16Le(out, 0xD800 + ((ch - 0x10000) >> 10));
            AppendUtf16Le(out, 0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            AppendUtf16Le(out, char32_t(ch));
        }
    }
    return out;
}

std::optional<std::string> Utf16LeToUtf8(const std::string& bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto unit = [&](std::size_t i) {
        return char32_t(static_cast<unsigned char>(bytes[i]) |
                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        // Pairs are tested first, because the low half of a real pair may lie in the escaped-byte
        // range. The size is even, so i + 2 within it means a whole unit is there.
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
            i += 2;
        } else if (u >= EscapedByteBase + 0x80 && u <= EscapedByteBase + 0xFF) {
            // Put back raw rather than encoded: U+DCE9 becomes the single byte 0xE9, as it was
            // before Utf8ToUtf16Le.
            out += char(u - EscapedByteBase);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

#ifdef _WIN32

std::vector<TTextCharacter> SplitCharacters(const std::string& text) {
    std::vector<TTextCharacter> characters;
    for (std::size_t pos = 0; pos < text.size();) {
        // A lead byte at the very end of the text has no partner and is taken as a character of
        // one byte.
        std::size_t size =
            IsDBCSLeadByte(static_cast<BYTE>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
        wchar_t wide[2] = {};
        // With this flag the call returns 0 for invalid bytes instead of substituting a character,
        // which leads to U+FFFD below.
        int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data() + pos, int(size),
                                        wide, 2);
        char32_t code = units == 1 ? wide[0]
                        : units == 2 && wide[0] >= 0xD800 && wide[0] < 0xDC00
                            ? 0x10000 + ((wide[0] - 0xD800) << 10) + (wide[1] - 0xDC00)
                            : 0xFFFD;
        characters.push_back({text.substr(pos, size), code});
        pos += size;
    }
    return characters;
}

std::string CharToOem(const std::string& text) {
    std::string oem(text.size(), '\0');
    if (!text.empty()) CharToOemBuffA(text.data(), oem.data(), DWORD(text.size()));
    return oem;
}

std::string OemToChar(const std::string& oem) {
    std::string text(oem.size(), '\0');
    if (!oem.empty()) OemToCharBuffA(oem.data(), text.data(), DWORD(oem.size()));
    return text;
}

#else

// A malformed byte becomes an entry of its own with U+FFFD but keeps its original byte, so joining
// the entries' bytes gives the text again.
std::vector<TTextCharacter> SplitCharacters(const std::string& text) {
    std::vector<TTextCharacter> characters;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t start = pos;
        long ch = DecodeUtf8(text, pos);
        characters.push_back({text.substr(start, pos - start), ch < 0 ? 0xFFFD : char32_t(ch)});
    }
    return characters;
}

std::string CharToOem(const std::string& text) {
    std::string oem;
    oem.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        long ch = DecodeUtf8(text, pos);
        // The result can be shorter or longer than the input: C3 A9 becomes the one byte 0x82, and
        // each malformed byte becomes one "?".
        oem += ch < 0 ? std::string("?") : Cp437Text(char32_t(ch), false);
    }
    return oem;
}

std::string OemToChar(const std::string& oem) {
    std::string text;
    text.reserve(oem.size());
    // Control bytes stay control characters here. Other bytes may grow to three: 0xDB is U+2588,
    // written as E2 96 88.
    for (char c : oem) AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(c), false));
    return text;
}

#endif

}  // namespace codepage
