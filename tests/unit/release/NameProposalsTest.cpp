/*
 * Proposes names for the outer zips, the inner files and the target folder from a release name and
 * a short name, and fills in only those that are still empty. Each table row goes through
 * ProposePackagingNames once, and the three results are compared field by field, so a failure
 * tells which name is off. Outside Windows a further test covers initials of more than one byte.
 */
#include "release/NameProposals.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// One row of the table: before is what the boxes hold at the call, after what they must hold then.
struct Case {
    const char* what;
    std::string releaseName;
    std::string shortName;
    TPackagingNames before;
    TPackagingNames after;
};

class NameProposals : public testing::TestWithParam<Case> {};

TEST_P(NameProposals, FillsOnlyEmptyBoxes) {
    const Case& c = GetParam();
    TPackagingNames got = ProposePackagingNames(c.releaseName, c.shortName, c.before);
    EXPECT_EQ(got.outerFiles, c.after.outerFiles);
    EXPECT_EQ(got.innerFiles, c.after.innerFiles);
    EXPECT_EQ(got.targetFolder, c.after.targetFolder);
}

// In the first row the outer name takes the initials of two words, "sg", and the inner name those
// of four, "sggd"; the fifth word is left out. The folder keeps all words, with dots for blanks
// and the short name at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, NameProposals,
    testing::Values(
        Case{"worked example",
             "Some Great Game Deluxe Edition",
             "CVT",
             {},
             {"cvt-sg", "cvt-sggd", "Some.Great.Game.Deluxe.Edition-CVT"}},
        Case{"no space", "Game", "CVT", {}, {"cvt-g", "cvt-g", "Game-CVT"}},
        // The character after the first of two spaces is the second space.
        Case{"two spaces in a row", "Big  Game", "CVT", {}, {"cvt-b ", "cvt-b g", "Big..Game-CVT"}},
        Case{"trailing space", "Game ", "CVT", {}, {"cvt-g", "cvt-g", "Game.-CVT"}},
        Case{"short name upper-cased, prefix fixed",
             "Doom Two",
             "tlv",
             {},
             {"cvt-dt", "cvt-dt", "Doom.Two-TLV"}},
        Case{"boxes that hold text keep it",
             "Some Great Game",
             "CVT",
             {"mine", "", "Keep"},
             {"mine", "cvt-sgg", "Keep"}},
        Case{"empty release name changes nothing", "", "CVT", {"", "x", ""}, {"", "x", ""}}),
    [](const testing::TestParamInfo<Case>& info) {
        // googletest takes only letters, digits and underscores in a test's name, and no name
        // twice, so "no space" becomes "no_space".
        std::string name;
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

#ifndef _WIN32
// Strings are UTF-8 on Linux: an initial is taken whole, never cut inside, and counts as one
// character; only A to Z change case.
TEST(NameProposalsUtf8, InitialsAreWholeCharacters) {
    TPackagingNames got = ProposePackagingNames("\u00C9l \u00DCber Alles Zeit Fin", "CVT", {});
    EXPECT_EQ(got.outerFiles, "cvt-\u00C9\u00DC");
    // Four of the five initials are taken, and F is dropped. The first two are two bytes each, so
    // the name has four characters after the dash but six bytes.
    EXPECT_EQ(got.innerFiles, "cvt-\u00C9\u00DCaz");
    EXPECT_EQ(got.targetFolder, "\u00C9l.\u00DCber.Alles.Zeit.Fin-CVT");
}
#endif

}  // namespace
