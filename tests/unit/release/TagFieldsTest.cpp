/*
 * Runs tables of template lines through the two fill functions and compares the resulting lines,
 * and the warning for notes, with the expected ones. Each row goes through Check, which fills a
 * copy of its lines and picks the function by the notes flag. A field is as wide as its text from
 * "[" to "]", brackets included, and a value is padded with blanks or cut to that width, so that
 * what follows keeps its column. One direct call of FindTagField pins how position and width are
 * counted.
 */
#include "release/TagFields.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// The examples write each space as "·", so that the widths can be read.
std::string S(std::string text) {
    // The middle dot takes two bytes in UTF-8, hence the length of 2. Each pass removes one dot,
    // so the loop ends.
    for (std::size_t at; (at = text.find("·")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
}

Lines S(std::initializer_list<const char*> texts) {
    Lines lines;
    for (const char* text : texts) lines.push_back(S(text));
    return lines;
}

// One fill of a tag (a one-line block with fillTag) or of notes (a block with fillTagLines).
struct Fill {
    const char* what;
    Lines lines;
    std::string name;
    // A tag row uses the first entry alone and must have one, as at(0) throws on an empty block; a
    // notes row may leave the block empty.
    Lines block;
    bool notes;
    Lines after;
    // Must stay false in a tag row, because Check takes a warning from fillTagLines alone.
    bool warned = false;
};

void Check(const Fill& c) {
    Lines lines = c.lines;
    bool warned = false;
    if (c.notes)
        warned = fillTagLines(c.name, c.block, lines, ' ');
    else
        fillTag(c.name, c.block.at(0), lines, ' ');
    EXPECT_EQ(lines, c.after) << c.what;
    EXPECT_EQ(warned, c.warned) << c.what;
}

TEST(TagFields, WorkedExamples) {
    // The date field is 10 wide: the 8 characters of 09/14/98 get 2 blanks, a value of 12 letters
    // loses its last 2, and an empty one leaves 10 blanks.
    const Lines dateLine = S({"Date·......:·[date····]··Disks:·[disks]"});
    const Fill cases[] = {
        {"date",
         dateLine,
         "date",
         {"09/14/98"},
         false,
         S({"Date·......:·09/14/98····Disks:·[disks]"})},
        {"a date wider than its field",
         dateLine,
         "date",
         {"ABCDEFGHIJKL"},
         false,
         S({"Date·......:·ABCDEFGHIJ··Disks:·[disks]"})},
        {"an empty date",
         dateLine,
         "date",
         {""},
         false,
         S({"Date·......:·············Disks:·[disks]"})},
        {"disks",
         S({"Date·......:·09/14/98····Disks:·[disks]"}),
         "disks",
         {"05"},
         false,
         S({"Date·......:·09/14/98····Disks:·05·····"})},
        {"three lines of release notes", S({"!·[release-notes···············]·!"}), "release-notes",
         S({"First·line", "", "Another·line·that·is·much·longer·than·the·field"}), true,
         S({"!·First·line·····················!", "!································!",
            "!·Another·line·that·is·much·long·!"}),
         true},
    };
    for (const Fill& c : cases) Check(c);
}

TEST(TagFields, FieldSearch) {
    // Case is ignored in the given name but not in the template, so "DaTe" finds "[date    ]"
    // while "date" does not find "[DATE    ]". A tag is filled once per line but on every line
    // that has it: of two fields on one line the second stays, while those on the first and third
    // lines are both filled.
    const Fill cases[] = {
        {"a field written in capitals", {"[DATE    ]"}, "date", {"x"}, false, {"[DATE    ]"}},
        {"a name in capitals matches the lower-case field",
         {"[date    ]"},
         "DaTe",
         {"x"},
         false,
         {"x         "}},
        {"the same field twice: only the first",
         {"[os  ] [os  ]"},
         "os",
         {"Win"},
         false,
         {"Win    [os  ]"}},
        {"an empty name takes the first bracketed field",
         {"a [x] [y]", "none", "[z  ]"},
         "",
         {"V"},
         false,
         {"a V   [y]", "none", "V    "}},
        {"a name matches fields that begin with it",
         {"[oscar    ]"},
         "os",
         {"Win32"},
         false,
         {"Win32      "}},
        {"an empty value blanks the field at the start of a line",
         {"[date    ]x"},
         "date",
         {""},
         false,
         {"          x"}},
        {"a value exactly as wide as the field",
         {"[date    ]!"},
         "date",
         {"0123456789"},
         false,
         {"0123456789!"}},
        {"a key with no closing bracket; other lines still filled",
         {"[date    ", "[date]"},
         "date",
         {"d"},
         false,
         {"[date    ", "d     "}},
    };
    for (const Fill& c : cases) Check(c);

    // The field runs from index 3 to the first "]", 9 characters in all, with the "..x" after the
    // key counted in.
    auto field = FindTagField("ab [date..x] [date]", "date");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->start, 3u);
    EXPECT_EQ(field->width, 9u);
}

TEST(TagFields, TNotesLines) {
    const std::string field = "[install-notes]";  // 15 wide
    // The warning starts at a length equal to the width: 15 characters fit whole and still warn.
    // The original line count bounds the search for further fields: with 2 lines and 3 notes the
    // second field moves to index 3 and stays, while with 4 lines and 2 notes it moves from index
    // 2 to 3 and is filled.
    const Fill cases[] = {
        {"a line one short of the width",
         {field},
         "install-notes",
         {std::string(14, 'x')},
         true,
         {std::string(14, 'x') + " "}},
        {"a line exactly as wide warns",
         {field},
         "install-notes",
         {std::string(15, 'x')},
         true,
         {std::string(15, 'x')},
         true},
        {"no notes remove only the first line with the field",
         {"a", field, "b", field},
         "install-notes",
         {},
         true,
         {"a", "b", field}},
        {"a template without the field", {"a", "b"}, "install-notes", {"x"}, true, {"a", "b"}},
        {"a second field pushed beyond the original line count stays",
         {field, field},
         "install-notes",
         {"1", "2", "3"},
         true,
         {"1              ", "2              ", "3              ", field}},
        {"a second field the copies do not push so far is filled",
         {field, "-", field, "-"},
         "install-notes",
         {"1", "2"},
         true,
         {"1              ", "2              ", "-", "1              ", "2              ", "-"}},
    };
    for (const Fill& c : cases) Check(c);
}

}  // namespace
