// The names and folders no build may go past: hostile values of each name the user gives, a
// release folder outside the base folder, and a release folder inside the source folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/TempFolder.h"
#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "release/ReleaseFolder.h"

namespace {

using Lines = std::vector<std::string>;

// Each of these constants is the tail of an expected message and follows the quoted name. The
// tests compare whole strings, so a change of wording in the messages has to be made here too.
const std::string Quote =
    " holds a double quote, which no Windows file name and no archiver's "
    "command line can take";
const std::string Control =
    " holds a control character, which file names and archivers' "
    "command lines cannot take safely";
// The word "begins" is left to the rows, since a target folder "has a part that begins" so, while
// a volumes' or zips' name just "begins" so.
const std::string Switch =
    " with \"-\", which an archiver or another program would read as a "
    "switch";
const std::string Climbs =
    " holds \"..\" as a part: the release folder must lie inside the base folder";
const std::string Format =
    " holds \"%\", which an archiver reads as a format in the path of its volumes";
const std::string Separator =
    " holds a path separator: it must be a plain name inside the release folder";

}  // namespace

TEST(TReleasePaths, HostileNamesAreRefusedEachWithItsReason) {
    TempFolder elsewhere;
    InCurrentFolder inElsewhere(elsewhere.Path());  // the base is the program's folder still
    const std::string here = files::ProgramHomeDir();
    // Computed rather than spelled out, because the resolved path is part of an expected message.
    const std::string etc = ReleaseFolder("", "/etc/x");
    struct Case {
        TReleasePaths paths;
        Lines problems;
    };
    // A name with several problems gets one message in these rows: the third holds tabs as well as
    // quotes, yet only the quote is reported. Messages show a control character as an escape, such
    // as \t for a tab. Two dots climb only as a whole part, so "-hccd..;touch pwned-CVT" is
    // refused for its leading dash alone. Rows 0 and 9 are used by index below, so new rows belong
    // at the end.
    const Case cases[] = {
        {{"out/", "Some.Game-CVT", "cvt-sg", "cvt-s"}, {}},
        // Nothing put between base and target: "outrel" lies beside "out", in the base's folder.
        {{"out", "rel", "cvt-sg", "cvt-s"}, {}},
        {{"out/", "x\"\t-d1\t\"y-CVT", "cvt-x", "cvt-x"},
         {"the target folder \"x\"\\t-d1\\t\"y-CVT\"" + Quote}},
        {{"out/", "a\x01z\n", "", ""}, {"the target folder \"a\\x01z\\n\"" + Control}},
        {{"out/", "-hccd..;touch pwned-CVT", "", ""},
         {"the target folder \"-hccd..;touch pwned-CVT\" has a part that begins" + Switch}},
        {{"out/", "a/-r", "", ""}, {"the target folder \"a/-r\" has a part that begins" + Switch}},
        {{"out/", "../../escaped-CVT", "", ""},
         {"the target folder \"../../escaped-CVT\"" + Climbs}},
        {{"out/", "a\\b\\..\\..\\c", "", ""}, {"the target folder \"a\\b\\..\\..\\c\"" + Climbs}},
        {{"", "/etc/x", "", ""},
         {"the release folder \"" + etc + "\" lies outside the base folder \"" + here + "\""}},
        {{"out/", "rel", "../x", "-hc"},
         {"the volumes' name \"../x\"" + Separator, "the zips' name \"-hc\" begins" + Switch}},
        {{"out/", "rel", "a\\b", "../../"},
         {"the volumes' name \"a\\b\"" + Separator, "the zips' name \"../../\"" + Separator}},
        {{"out/", "rel", "q\"", "t\tx"},
         {"the volumes' name \"q\"\"" + Quote, "the zips' name \"t\\tx\"" + Control}},
        {{"out/", "%1 %f", "cvt-%%", "cvt-%"},
         {"the volumes' name \"cvt-%%\"" + Format,
          "the release folder \"" + ReleaseFolder("out/", "%1 %f") + "\"" + Format}},
    };
    // Whole lists are compared, so an extra problem or another order fails too.
    for (const Case& c : cases)
        EXPECT_EQ(UnsafeReleasePaths(c.paths), c.problems) << c.paths.targetFolder;
    EXPECT_EQ(ReleasePathsRefusal(cases[0].paths), std::nullopt);
    // The problems of row 9 are joined with "; " into one sentence that ends in a full stop.
    EXPECT_EQ(ReleasePathsRefusal(cases[9].paths),
              "The release cannot be packed: the volumes' name \"../x\"" + Separator +
                  "; the zips' name \"-hc\" begins" + Switch + ".");
}

TEST(TReleasePaths, AReleaseFolderInsideTheSourceIsRefused) {
    TempFolder temp;
    ASSERT_TRUE(files::ForceDirectories(temp / "src/sub"));
    const std::string src = temp / "src";
    // Row 0 of the table above shows that these volumes' and zips' names raise no problem, so a
    // list that is not empty comes from the folders.
    auto refused = [&](const std::string& base, const std::string& target) {
        return !UnsafeReleasePaths({base, target, "cvt-sg", "cvt-s", src}).empty();
    };
    EXPECT_TRUE(refused(temp.Path(), "src"));  // the source itself
    EXPECT_TRUE(refused(temp / "src/", "new-CVT"));
    EXPECT_TRUE(refused(temp / "src/sub/", "new-CVT"));
    EXPECT_FALSE(refused(temp.Path(), "srcx"));  // a name that only begins alike
    EXPECT_FALSE(refused(temp.Path(), "out"));
    // Empty volumes' and zips' names add no problem of their own, which leaves the folder's
    // message alone in the list.
    EXPECT_EQ(UnsafeReleasePaths({temp.Path(), "src", "", "", src}),
              Lines{"the release folder \"" + ReleaseFolder(temp.Path(), "src") +
                    "\" is the source folder \"" + src +
                    "\" or lies inside it: the archiver would pack the release into itself"});
#ifndef _WIN32
    // Through a link the source is still the source.
    std::filesystem::create_directory_symlink(src, temp / "link");
    // The text of this path does not begin with the source's path, so comparing the names alone
    // would let it through.
    EXPECT_TRUE(refused(temp / "link/", "new-CVT"));
#endif
}
