#include "packaging/InnerBuild.h"

#include <gtest/gtest.h>

#include "../platform/RegistrySandbox.h"
#include "PackagingFakes.h"
#include "packaging/RarCompression.h"
#include "platform/ProgramHome.h"

namespace {

const std::string Sep(1, files::PathDelim);

class InnerBuildTest : public testing::Test {
protected:
    InnerBuildTest() : path(ArchiverPath::StandIns(), temp / "log.txt") {
        files::ForceDirectories(temp / "src");
        files::WriteFileAtomically(temp / "src" + Sep + "setup.exe", "setup");
    }
    TInnerBuildRequest Request(std::string base, std::string target) {
        return {std::move(base), std::move(target), "cvt-dr", temp / "src", "", 0, 3, true};
    }
    std::size_t Runs() { return ReadStandInLog(temp / "log.txt").size(); }

    RegistrySandbox registry;
    TempFolder temp;
    ArchiverPath path;
    FakeStatus status;
    FakeDialogs dialogs;
    TRarCompression rar{status, RegistrySandbox::UserKey()};
};

}  // namespace

TEST_F(InnerBuildTest, ANewReleaseFolderIsCreatedAndTheVolumesCounted) {
    EXPECT_EQ(BuildInnerPackage(rar, Request(temp.Path(), "demo")), 1);
    EXPECT_TRUE(dialogs.said.empty());
    EXPECT_TRUE(files::FileExists(temp / "demo" + Sep + "cvt-dr.rar"));
    EXPECT_EQ(files::CurrentDir() + Sep, files::ProgramHomeDir());
}

TEST_F(InnerBuildTest, AFolderThatCannotBeCreatedAsksFirst) {
    const std::string question = "Target directory \"" + temp / "demo" + Sep +
                                 "\" aldready exists (or cannot be created). Continue?";
    ASSERT_TRUE(files::CreateDir(temp / "demo"));
    EXPECT_EQ(BuildInnerPackage(rar, Request(temp.Path(), "demo")), std::nullopt);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{question});
    EXPECT_EQ(Runs(), 0u);

    dialogs.answers = {true};
    EXPECT_EQ(BuildInnerPackage(rar, Request(temp.Path(), "demo")), 1);
    EXPECT_EQ(Runs(), 1u);

    // A missing parent: Yes goes on, and the archiver finds no folder to write to.
    dialogs.said.clear();
    dialogs.answers = {true};
    EXPECT_EQ(BuildInnerPackage(rar, Request(temp / "missing" + Sep, "demo")), 0);
    ASSERT_EQ(dialogs.said.size(), 1u);
    EXPECT_FALSE(files::DirectoryExists(temp / "missing"));
}

TEST_F(InnerBuildTest, WithoutBaseAndTargetNothingIsCreatedOrRun) {
    EXPECT_EQ(BuildInnerPackage(rar, Request("", "")), std::nullopt);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{"Please enter a target folder first."});
    EXPECT_EQ(Runs(), 0u);
    EXPECT_FALSE(rar.isGenerated());
}
