// The NFO and file_id.diz generators over a release document, and the document's tag rows.
#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "release/FileIdDizGenerator.h"
#include "release/NfoGenerator.h"
#include "release/ReleaseDocument.h"
#include "release/TagFields.h"

namespace {

using Lines = std::vector<std::string>;

TEST(TReleaseDocument, TheFirstRowWhoseNameMatchesIgnoringCase) {
    TReleaseDocument document;
    // "Date" and "date" are the same name when case is ignored, so changeTag("DATE") sets row 1
    // and leaves "d2" in row 2. A name without a row is refused, not added: the size stays 4.
    document.tags = {{"Release-Name", "Game"}, {"Date", "d1"}, {"date", "d2"}, {"Disks", ""}};
    EXPECT_EQ(document.getTag("release-name", ""), "Game");
    EXPECT_EQ(document.getTag("nosuch", "fallback"), "fallback");
    EXPECT_EQ(document.getTag("disks", "fallback"), "");  // an empty value is a value
    EXPECT_TRUE(document.changeTag("DATE", "09/14/98"));
    EXPECT_TRUE(document.changeTag("DISKS", "05"));
    EXPECT_FALSE(document.changeTag("nosuch", "x"));
    EXPECT_EQ(document.tags.size(), 4u);
    EXPECT_EQ(document.tags[1].value, "09/14/98");
    EXPECT_EQ(document.tags[2].value, "d2");
    EXPECT_EQ(document.tags[3].value, "05");
}

TEST(NfoGenerator, FillsEveryRowThenBothNotes) {
    TReleaseDocument document;
    // A field is as wide as its text with both brackets and is replaced in place, padded with
    // blanks: "[date    ]" is 10 wide, so the 8 characters of the date get 2 blanks. A tag name
    // need only begin the field's name, so OS fills "[oscar ]" too.
    document.tags = {{"Date", "09/14/98"}, {"OS", "Win32"}, {"Release", "too long!"}};
    document.releaseNotes = {"one", "two"};
    document.installNotes = {"Run SETUP.EXE"};
    document.nfo = {"Date [date    ] [os  ]", "[oscar ]", "[release-notes]", "[install-notes    ]|",
                    "[release-name]"};
    // The Release row has taken "[release-notes]" before the notes' turn, so "one" and "two" find
    // no field. That still returns 0.
    EXPECT_EQ(GenerateNfo(document), 0);
    EXPECT_EQ(document.nfo, (Lines{"Date 09/14/98   Win32 ", "Win32   ",
                                   // "release" matches the notes field first, cut silently
                                   "too long!      ", "Run SETUP.EXE      |", "too long!     "}));

    // A row with an empty name fills the first bracketed field of each line before later rows.
    document.tags = {{"", "E"}, {"Date", "09/14/98"}};
    // On the first line E takes "[first]", 7 wide, and Date then fills the field that is left. On
    // the second line E takes "[date    ]" itself, so the later Date row finds nothing there.
    document.nfo = {"[first] [date    ]", "[date    ]", "no field"};
    (void)GenerateNfo(document);
    EXPECT_EQ(document.nfo, (Lines{"E       09/14/98  ", "E         ", "no field"}));
}

TEST(NfoGenerator, TagNamesAndValuesInCodePage437) {
    TReleaseDocument document;
    // Typed text in the program's own encoding; the template is code page 437.
    document.tags = {{codepage::OemToChar("Gr\x94\xE1"
                                          "e"),
                      codepage::OemToChar("Caf\x82")}};
    // The literal is split after \xE1 because the e that follows is a hex digit and would be read
    // into the escape. The field is 10 wide, counted in code page 437 bytes, so the 4 characters
    // of the value get 6 blanks.
    document.nfo = {
        "[gr\x94\xE1"
        "e   ]|"};
    (void)GenerateNfo(document);
    EXPECT_EQ(document.nfo, Lines{"Caf\x82      |"});
}

TEST(NfoGenerator, WarnsOncePerNotesPassThatDidNotFit) {
    // Both fields are 15 wide. In the first case two release notes lines meet a single field line,
    // and the line left over brings no warning.
    struct {
        Lines releaseNotes;
        Lines installNotes;
        std::size_t warnings;
    } cases[] = {
        {{"fits", "fits"}, {"fits"}, 0},
        {{std::string(15, 'x'), std::string(20, 'y')}, {"fits"}, 1},
        {{"fits"}, {std::string(40, 'z')}, 1},
        {{std::string(15, 'x'), std::string(20, 'y')}, {std::string(40, 'z')}, 2},
        // No release notes end that pass at once, with no warning.
        {{}, {"fits"}, 0},
    };
    for (const auto& c : cases) {
        TReleaseDocument document;
        document.releaseNotes = c.releaseNotes;
        document.installNotes = c.installNotes;
        document.nfo = {"[release-notes]", "[install-notes]"};
        // Cast to the type of the warnings member, so that the comparison does not mix signed and
        // unsigned.
        EXPECT_EQ(std::size_t(GenerateNfo(document)), c.warnings);
    }
}

TEST(NfoGenerator, WrapColumnFollowsTheNarrowestReleaseNotesField) {
    // "[release-notes" is 14 characters, plus 15 blanks and the closing bracket.
    std::string wide = "[release-notes" + std::string(15, ' ') + "]";  // 30 wide
    // The column is one less than the field's width: 30 gives 29.
    EXPECT_EQ(NotesWrapColumn({"x", wide}), 29u);
    // The widths are 19 and 30, and the narrower gives 18. The field in capitals is 15 wide and
    // would give 14 if it counted, but it is not taken for a notes field.
    EXPECT_EQ(NotesWrapColumn({"[release-notes    ]", wide, "[RELEASE-NOTES]"}), 18u);
    // Neither an installation notes field nor a bracket that is never closed gives a column, so
    // there is none to wrap at.
    EXPECT_EQ(NotesWrapColumn({"[install-notes           ]", "[release-notes"}), std::nullopt);
}

TEST(FileIdDizGenerator, ReleaseNameAndDisks) {
    // The fields are 21 and 7 wide. "Some.Game.Deluxe" has 16 characters, so 5 blanks pad it and
    // the template's own blank makes 6 before the disks.
    const std::string example = "[release-name       ] [disks]";
    // The disks field takes its brackets along: "05" is written as "[xx/05]", exactly 7 wide, with
    // xx for the number of the disk. An empty or missing Disks row gives "[xx/xx]", while a
    // missing release name leaves its field blank.
    struct {
        const char* what;
        std::vector<TTagRow> tags;
        Lines diz;
        Lines after;
    } cases[] = {
        {"the example",
         {{"Release-Name", "Some.Game.Deluxe"}, {"Disks", "05"}},
         {example},
         {"Some.Game.Deluxe      [xx/05]"}},
        {"the example before the inner build",
         {{"Release-Name", "Some.Game.Deluxe"}, {"Disks", ""}},
         {example},
         {"Some.Game.Deluxe      [xx/xx]"}},
        {"no disks row and no release name",
         {{"Date", "x"}},
         {example},
         {"                      [xx/xx]"}},
        {"three digits lose the bracket in a field of 7",
         {{"Disks", "100"}},
         {"[disks]!"},
         {"[xx/100!"}},
        {"a wider field is padded", {{"Disks", "05"}}, {"[disks    ]!"}, {"[xx/05]    !"}},
        {"only two fields; capitals not filled",
         {{"Release-Name", "Game"}, {"Date", "09/14/98"}},
         {"[RELEASE-NAME] [date    ]", "[release-name-long]"},
         {"[RELEASE-NAME] [date    ]", "Game               "}},
    };
    for (const auto& c : cases) {
        TReleaseDocument document;
        document.tags = c.tags;
        document.fileIdDiz = c.diz;
        GenerateFileIdDiz(document);
        EXPECT_EQ(document.fileIdDiz, c.after) << c.what;
    }
}

TEST(FileIdDizGenerator, EachDiskGetsItsOwnNumber) {
    TReleaseDocument document;
    // The tag says 12 disks, yet the last case expects 120: the count comes from the argument, not
    // from the document.
    document.tags = {{"Release-Name", "Some.Game.Deluxe"}, {"Disks", "12"}};
    document.fileIdDiz = {"edited in the window"};  // the template is the source, not the editor
    const Lines templateLines = {"[release-name       ] [disks]", "[disks]!", "[disks    ]!"};
    struct {
        int disk, disks;
        Lines after;
    } cases[] = {
        {1, 12, {"Some.Game.Deluxe      [01/12]", "[01/12]!", "[01/12]    !"}},
        {3, 12, {"Some.Game.Deluxe      [03/12]", "[03/12]!", "[03/12]    !"}},
        {12, 12, {"Some.Game.Deluxe      [12/12]", "[12/12]!", "[12/12]    !"}},
        // Three digits are cut at the field's width; the character after the field stays.
        {100, 120, {"Some.Game.Deluxe      [100/12", "[100/12!", "[100/120]  !"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenerateFileIdDizForDisk(document, templateLines, c.disk, c.disks), c.after)
            << c.disk << " of " << c.disks;
    // The lines come back as the result, and the document's own text is left as it was.
    EXPECT_EQ(document.fileIdDiz, Lines{"edited in the window"});
}

}  // namespace
