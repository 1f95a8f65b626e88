#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/WinApi.h"

#ifndef _WIN32
#include <iconv.h>
#endif

using namespace codepage;

namespace {

// The system's own reading of one code page 437 byte: iconv on Linux, MultiByteToWideChar on
// Windows (with MB_USEGLYPHCHARS for the drawn control glyphs).
char32_t SystemCp437(std::uint8_t byte, bool graphicControls) {
#ifdef _WIN32
    wchar_t wide = 0;
    char in = char(byte);
    MultiByteToWideChar(437, graphicControls ? MB_USEGLYPHCHARS : 0, &in, 1, &wide, 1);
    return wide;
#else
    if (graphicControls) return 0;  // iconv knows no glyph form
    iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    char in = char(byte);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = 4;
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
#endif
}

}  // namespace

TEST(CodePage, EveryByteRoundTripsInBothModes) {
    for (bool graphic : {false, true}) {
        std::set<char32_t> seen;
        for (int b = 0; b < 256; ++b) {
            char32_t ch = Cp437ToUnicode(std::uint8_t(b), graphic);
            EXPECT_EQ(UnicodeToCp437(ch, graphic), b) << "byte " << b << " graphic " << graphic;
            seen.insert(ch);
        }
        EXPECT_EQ(seen.size(), 256u);
    }
}

TEST(CodePage, TableAgreesWithTheSystemConverter) {
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(Cp437ToUnicode(std::uint8_t(b), false), SystemCp437(std::uint8_t(b), false)) << b;
#ifdef _WIN32
        if (b != '\n' && b != '\r') {  // which, in the editors, stay line breaks
            EXPECT_EQ(Cp437ToUnicode(std::uint8_t(b), true), SystemCp437(std::uint8_t(b), true))
                << b;
        }
#endif
    }
    // The drawn forms of the control bytes; line breaks stay themselves.
    EXPECT_EQ(Cp437ToUnicode(0x01, true), U'\u263A');
    EXPECT_EQ(Cp437ToUnicode(0x14, true), U'\u00B6');
    EXPECT_EQ(Cp437ToUnicode(0x7F, true), U'\u2302');
    EXPECT_EQ(Cp437ToUnicode(0x0A, true), U'\n');
    EXPECT_EQ(Cp437ToUnicode(0x0D, true), U'\r');
    EXPECT_EQ(UnicodeToCp437(U'\u263A', false), -1);
    EXPECT_EQ(UnicodeToCp437(0x01, true), -1);
    EXPECT_EQ(UnicodeToCp437(U'\u20AC', true), -1);  // the euro sign is not there
}

TEST(CodePage, AnsiOemConversion) {
#ifdef _WIN32
    const std::string eAcute = "\xE9";  // code page 1252
#else
    const std::string eAcute = "\xC3\xA9";  // UTF-8
#endif
    EXPECT_EQ(CharToOem("caf" + eAcute + ".txt"), "caf\x82.txt");
    EXPECT_EQ(OemToChar("caf\x82.txt"), "caf" + eAcute + ".txt");
    EXPECT_EQ(CharToOem(""), "");
#ifndef _WIN32
    EXPECT_EQ(OemToChar("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
    EXPECT_EQ(CharToOem("\u2554\u2550\u2557"), "\xC9\xCD\xBB");
    EXPECT_EQ(CharToOem("a\u20ACb\xFFz"), "a?b?z");  // missing character, broken UTF-8
    // What editors type for quotes, dashes and the ellipsis becomes plain ASCII.
    EXPECT_EQ(CharToOem("\u201CIt\u2019s\u201D \u2013 ok\u2026"), "\"It's\" - ok...");
#endif
}

TEST(CodePage, TypographicCharactersBecomeTheirAsciiLookAlikes) {
    struct {
        char32_t ch;
        std::string text;  // as code page 437 text, without and with the drawn control glyphs
        std::string drawn;
    } cases[] = {
        {U'\u2018', "'", "'"},
        {U'\u2019', "'", "'"},
        {U'\u201C', "\"", "\""},
        {U'\u201E', "\"", "\""},
        {U'\u2013', "-", "-"},
        {U'\u2014', "-", "-"},
        {U'\u2212', "-", "-"},
        {U'\u2026', "...", "..."},
        {U'\u2009', " ", " "},
        {U'\u20AC', "?", "?"},
        {U'\u2122', "(TM)", "(TM)"},
        {U'\u2022', "o", "\x07"},     // the bullet is a drawn glyph of code page 437
        {U'\u00AB', "\xAE", "\xAE"},  // code page 437 has its own guillemets
        {U'\u0151', "?", "?"},        // no look-alike: lost
        {U'\u263A', "?", "\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.ch));
        EXPECT_EQ(Cp437Text(c.ch, false), c.text);
        EXPECT_EQ(Cp437Text(c.ch, true), c.drawn);
        // Only characters outside the code page have a look-alike, each of plain printable ASCII.
        const char* ascii = AsciiLookAlike(c.ch);
        EXPECT_EQ(ascii != nullptr, c.text != "?" && UnicodeToCp437(c.ch, false) < 0);
        for (const char* p = ascii; p && *p; ++p) EXPECT_TRUE(*p >= 0x20 && *p < 0x7F);
    }
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(AsciiLookAlike(Cp437ToUnicode(std::uint8_t(b), false)), nullptr) << b;
}

TEST(CodePage, Utf16LeCarriesEveryByteThereAndBack) {
    struct Case {
        std::string utf8;
        std::string utf16;
    } cases[] = {
        {"", ""},
        {"A\xC3\xA9", std::string("A\0\xE9\0", 4)},
        {"\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},  // a surrogate pair
        {"\xE9t", std::string("\xE9\xDC"
                              "t\0",
                              4)},  // not UTF-8: U+DCE9
        {std::string("a\0b", 3), std::string("a\0\0\0b\0", 6)},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Utf8ToUtf16Le(k.utf8), k.utf16) << k.utf8;
        EXPECT_EQ(Utf16LeToUtf8(k.utf16), k.utf8) << k.utf8;
    }
    EXPECT_FALSE(Utf16LeToUtf8("abc").has_value());
    EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC3"));                                     // truncated
    EXPECT_FALSE(IsValidUtf8("\xC0\xAE"));                                 // overlong "."
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));                             // a surrogate
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xD8", 2)), "\xEF\xBF\xBD");  // a lone high surrogate
}

TEST(CodePage, SplitCharactersGivesEachCharacterItsBytesAndCodePoint) {
    auto split = [](const std::string& text) {
        std::vector<std::pair<std::string, char32_t>> parts;
        for (const TTextCharacter& ch : SplitCharacters(text))
            parts.emplace_back(ch.bytes, ch.code);
        return parts;
    };
    using Parts = std::vector<std::pair<std::string, char32_t>>;
    EXPECT_EQ(split(""), Parts{});
#ifdef _WIN32
    EXPECT_EQ(split("a\xE9\x80"), (Parts{{"a", U'a'}, {"\xE9", U'\u00E9'}, {"\x80", U'\u20AC'}}));
#else
    EXPECT_EQ(split("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (Parts{{"a", U'a'},
                     {"\xC3\xA9", U'\u00E9'},
                     {"\xE2\x82\xAC", U'\u20AC'},
                     {"\xF0\x9F\x98\x80", U'\U0001F600'}}));
    EXPECT_EQ(split("\xFFz"), (Parts{{"\xFF", U'\uFFFD'}, {"z", U'z'}}));  // broken UTF-8
#endif
}
