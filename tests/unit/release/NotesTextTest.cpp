#include "release/NotesText.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Characters in the libraries' own text: "é" (code page 437 byte 0x82), and one that code page 437
// lacks.
#ifdef _WIN32
#define E_ACUTE "\xE9"  // ANSI code page 1252
#define LACKING "\x80"  // the euro sign
#else
#define E_ACUTE "\xC3\xA9"
#define LACKING "\xE2\x98\x83"  // a snowman
#endif

TEST(NotesFromText, WrapsAtWordsWithinTheColumnAsTheEditorDoes) {
    struct {
        std::string text;
        std::size_t column;
        Lines lines;
    } cases[] = {
        {"", 10, {}},
        {"short", 10, {"short"}},
        {"hello world again", 11, {"hello world", "again"}},
        // The blank at a wrap stays with the line before, as far as the column.
        {"hello world again", 10, {"hello ", "world ", "again"}},
        {"abc        def", 5, {"abc  ", "def"}},
        {"abc         ", 5, {"abc  "}},
        // A word wider than the column is cut at it.
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"one\r\n\r\ntwo three\n", 5, {"one", "", "two ", "three"}},
        // The column counts characters, not bytes.
        {E_ACUTE E_ACUTE E_ACUTE E_ACUTE E_ACUTE " " E_ACUTE, 5, {"\x82\x82\x82\x82\x82", "\x82"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotesFromText(c.text, c.column).cp437, c.lines)
            << testing::PrintToString(c.text) << " at " << c.column;
}

TEST(NotesFromText, PlacesInTheWrappedLinesAreNamedInTheText) {
    // The blanks at a wrap that pass the column are in no line, but count in the text.
    const TNotesLines notes = NotesFromText("abc        def\n\n" E_ACUTE "bc de fg", 5);
    ASSERT_EQ(notes.cp437, (Lines{"abc  ", "def", "",
                                  "\x82"
                                  "bc ",
                                  "de fg"}));
    struct {
        TTextPlace wrapped, text;
    } cases[] = {
        {{1, 3}, {1, 3}}, {{2, 1}, {1, 12}}, {{2, 0}, {1, 0}},
        {{4, 2}, {3, 2}}, {{5, 4}, {3, 8}},  {{9, 1}, {9, 1}},  // past the lines: as it was
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceInText(notes, c.wrapped), c.text)
            << c.wrapped.line << ":" << c.wrapped.column;
}

TEST(NotesFromText, ConvertsAsTheEditorsAndKeepsTheTypedLines) {
    // A byte order mark is no character of the notes.
    TNotesLines notes = NotesFromText(
        "\xEF\xBB\xBF"
        "caf" E_ACUTE " " LACKING "\nx",
        std::nullopt);
    EXPECT_EQ(notes.cp437, (Lines{"caf\x82 ?", "x"}));
    EXPECT_EQ(notes.typed, (Lines{"caf" E_ACUTE " " LACKING, "x"}));
    TNotesLines wrapped = NotesFromText("caf" E_ACUTE " " LACKING " end", 6);
    EXPECT_EQ(wrapped.cp437, (Lines{"caf\x82 ?", "end"}));
    EXPECT_EQ(wrapped.typed, (Lines{"caf" E_ACUTE " " LACKING, "end"}));
    EXPECT_EQ(NotesFromText(std::string(100, 'a'), std::nullopt).cp437,
              Lines{std::string(100, 'a')});
}

}  // namespace
