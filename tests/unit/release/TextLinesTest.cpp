/*
 * Checks how text is cut into lines, first on strings in memory and then on a file read from a
 * temporary folder.
 */
#include "release/TextLines.h"

#include <gtest/gtest.h>

#include "../platform/TempFolder.h"
#include "platform/Exception.h"

namespace {

using Lines = std::vector<std::string>;

// A break ends a line rather than opening another, so "a\n\n" gives two lines, not three. In
// "a\r\r\nb" the first \r is a break by itself and the \r\n after it is one more, which leaves one
// empty line between.
TEST(SplitLines, BreaksOfEveryKind) {
    struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\n", {"one"}},
        {"\r\n", {""}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\n", {"a", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        // Bytes above 0x7F and control bytes other than the breaks stay as they are.
        {std::string("\xDB\xB2\x01\t\x00z", 6), {std::string("\xDB\xB2\x01\t\x00z", 6)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(LoadLines, ReadsBytesAndAcceptsBackslashes) {
    TempFolder folder;
    files::ForceDirectories(folder / "clean");
    std::string bytes = "\xC9\xCD\xBB\r\n\xBA [date    ] \xBA\r\n";
    files::WriteFileAtomically(folder / "clean/t.nfo", bytes);
    EXPECT_EQ(LoadLines(folder.Path() + "clean\\t.nfo"),
              (Lines{"\xC9\xCD\xBB", "\xBA [date    ] \xBA"}));
    EXPECT_THROW(LoadLines(folder / "missing.nfo"), EFOpenError);
}

}  // namespace
