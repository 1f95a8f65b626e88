// The short form of a release folder below a folder whose long name holds a blank, as RAR is
// given it on the release road (the road itself, veldrin-cli.exe pack with the console archivers,
// is pack_road.py).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../unit/platform/TempFolder.h"
#include "platform/Files.h"

TEST(ReleaseRoad, AFolderNameLongerThanEightThreeWithABlankHasAShortForm) {
    TempFolder temp;
    const std::string release = temp / "Release Packages\\DEMO\\";
    files::ForceDirectories(release);
    std::optional<std::string> shortForm = files::ShortPathName(release);
    ASSERT_TRUE(shortForm) << release;
    EXPECT_NE(*shortForm, release);
    EXPECT_EQ(shortForm->back(), '\\') << "the trailing separator is kept: " << *shortForm;
    const std::string parent = files::ExtractFileName(files::ExtractFileDir(
        files::ExtractFileDir(*shortForm)));  // the short name of "Release Packages"
    EXPECT_LE(parent.size(), 8u) << *shortForm;
    EXPECT_EQ(parent.find(' '), std::string::npos) << *shortForm;
    EXPECT_FALSE(files::ShortPathName(temp / "no such folder\\"));
    files::WriteFileAtomically(*shortForm + "probe", "x");
    EXPECT_TRUE(files::FileExists(release + "probe")) << "the short form names the same folder";
}
