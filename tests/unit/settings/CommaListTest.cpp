/*
 * Checks the text form of a list in both directions: the first test writes items and reads the
 * same text back, the second reads texts that the writer would not produce in that form, such as
 * unclosed quotes or blanks around items.
 */
#include "settings/CommaList.h"

#include <gtest/gtest.h>

#include "settings/SettingNames.h"

using List = std::vector<std::string>;

TEST(CommaList, WritesAndReadsBack) {
    struct Case {
        List items;
        std::string text;
    };
    // A single empty item needs its quotes, because the empty text already stands for an empty
    // list. With other items after them the commas are enough, as in ",,x".
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"Release Name", "OS"}, "\"Release Name\",OS"},
        {{"Release-Name", "Date"}, "Release-Name,Date"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{"tab\there", "line\nbreak"}, "\"tab\there\",\"line\nbreak\""},
        {{"", "", "x"}, ",,x"},
        {{"caf\xC3\xA9"}, "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommaListText(c.items), c.text);
        EXPECT_EQ(ParseCommaList(c.text), c.items) << c.text;
    }
}

TEST(CommaList, ReadsStoredTextsByTheListRules) {
    struct Case {
        std::string text;
        List items;
    };
    // A closing quote ends its item even without a comma, so "a" in quotes followed by b gives two
    // items.
    const Case cases[] = {
        {"Release Name,OS", {"Release", "Name", "OS"}},  // a blank outside quotes ends an item
        {",,,,,serial,Win32,",
         {"", "", "", "", "", "serial", "Win32"}},  // a trailing comma adds nothing
        {setting::TagValues.byDefault,
         {"", "", "Team Corvath", "Team Corvath", "Team Corvath", "serial", "Win32"}},
        {setting::TagFields.byDefault,
         {"Release-Name", "Date", "Supplier", "Cracker", "Packager", "Protection", "OS", "Disks"}},
        {"  a , b\t", {"a", "b"}},
        {",", {""}},
        {"\"open", {"open"}},
        {"\"a\"b", {"a", "b"}},
        {"\"x\"\"\"", {"x\""}},
        {std::string("a,b\0,c", 6), {"a", "b"}},  // the text ends at a zero
        {"a,,b", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCommaList(c.text), c.items) << c.text;
}
