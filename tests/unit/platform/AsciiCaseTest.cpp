#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

// Only A-Z and a-z change: the bytes of UTF-8 letters and of ANSI letters (0xC4 is "Ä" in
// Windows-1252) stay, so a name never turns into another character.
TEST(AsciiCase, FoldsOnlyTheAsciiLetters) {
    const std::string mixed = "Az@[`{ 09 \xC3\x84\xC3\xA4 \xC4\xE4";
    EXPECT_EQ(LowerAscii(mixed), "az@[`{ 09 \xC3\x84\xC3\xA4 \xC4\xE4");
    EXPECT_EQ(UpperAscii(mixed), "AZ@[`{ 09 \xC3\x84\xC3\xA4 \xC4\xE4");
}

TEST(AsciiCase, SameTextIgnoresOnlyAsciiCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"README.TXT", "readme.txt", true},
        {"Software\\Morvane", "SOFTWARE\\morvane", true},
        {"\xC3\x84.txt", "\xC3\xA4.txt", false},  // UTF-8 Ä and ä
        {"\xC4", "\xE4", false},                  // ANSI Ä and ä
        {"abc", "abcd", false},
        {"@", "`", false},  // the neighbours of the letter ranges
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(SameTextAscii(c.a, c.b), c.same) << c.a << " / " << c.b;
}
