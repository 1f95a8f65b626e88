#include "packaging/InnerBuild.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/RegistrySandbox.h"
#include "PackagingFakes.h"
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
    // The build as a front end runs it: the questions go to `dialogs`, and so does what it says
    // of the outcome; the volumes when the archiver ran or an earlier run's were taken.
    std::optional<int> Build(const TInnerBuildRequest& request) {
        // The outcome is turned into text only after the build returns, so in `said` a question
        // comes before the text about its result.
        const TInnerOutcome outcome =
            BuildInnerPackage(rar, request, [this](const std::string& text, bool defaultNo) {
                return defaultNo ? dialogs.QuestionDefaultNo(text) : dialogs.Question(text);
            });
        if (std::string text = InnerOutcomeText(outcome); !text.empty()) dialogs.Information(text);
        // Other outcomes give nullopt rather than 0, so a build that was declined or refused
        // cannot pass for one that counted no volumes.
        if (outcome.kind != TInnerOutcome::Kind::Ran &&
            outcome.kind != TInnerOutcome::Kind::Adopted)
            return std::nullopt;
        return outcome.volumes;
    }
    std::size_t Runs() { return ReadStandInLog(temp / "log.txt").size(); }

    // Members are constructed in this order whatever the constructor's list says: `temp` must stay
    // above `path`, which takes the log's name from it, and `status` above `rar`, which is given
    // it.
    RegistrySandbox registry;
    TempFolder temp;
    ArchiverPath path;
    FakeStatus status;
    FakeDialogs dialogs;
    TTableCompression rar{ArchiverTable("rar"), status, RegistrySandbox::UserKey()};
};

}  // namespace

TEST_F(InnerBuildTest, ANewReleaseFolderIsCreatedAndTheVolumesCounted) {
    // The current folder belongs to the whole process, so a build that left it changed would
    // affect the tests after it.
    const std::string started = files::CurrentDir();
    EXPECT_EQ(Build(Request(temp.Path(), "demo")), 1);
    EXPECT_TRUE(dialogs.said.empty());
    EXPECT_TRUE(files::FileExists(temp / "demo" + Sep + "cvt-dr.rar"));
    EXPECT_EQ(files::CurrentDir(), started);
}

TEST_F(InnerBuildTest, AFolderThatCannotBeCreatedAsksFirst) {
    const std::string question = "Target directory \"" + temp / "demo" + Sep +
                                 "\" aldready exists (or cannot be created). Continue?";
    ASSERT_TRUE(files::CreateDir(temp / "demo"));
    // No answer is set, which the fake dialogs take as No: the question is the only text said, and
    // a declined build adds none of its own.
    EXPECT_EQ(Build(Request(temp.Path(), "demo")), std::nullopt);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{question});
    EXPECT_EQ(Runs(), 0u);

    dialogs.answers = {true};
    EXPECT_EQ(Build(Request(temp.Path(), "demo")), 1);
    EXPECT_EQ(Runs(), 1u);

    // A missing base folder is made with the release folder, without a question.
    dialogs.said.clear();
    EXPECT_EQ(Build(Request(temp / "missing" + Sep, "demo")), 1);
    EXPECT_TRUE(dialogs.said.empty());
    EXPECT_TRUE(files::DirectoryExists(temp / "missing" + Sep + "demo"));
}

// A folder that holds an earlier release names what is there, and the question's default is No.
TEST_F(InnerBuildTest, AFolderHoldingFilesNamesThemAndDefaultsToNo) {
    const std::string demo = temp / "demo" + Sep;
    files::ForceDirectories(demo + "sub");
    const struct {
        std::vector<std::string> files;
        std::string held;
    } cases[] = {
        {{}, ""},  // only a subfolder: the plain question
        {{"a02.zip", "a01.zip"}, "2 zips (a01.zip, a02.zip)"},
        {{"a03.zip", "a04.ZIP", "x.arj"},
         "4 zips (a01.zip, a02.zip, a03.zip, ...) and 1 other file (x.arj)"},
    };
    // Files stay from case to case, as each build is declined. The third case thus finds a01.zip
    // and a02.zip from the second beside its own a03.zip and a04.ZIP: four zips, the extension
    // matched in either case, with three named in sorted order before the dots.
    for (const auto& c : cases) {
        for (const std::string& name : c.files) files::WriteFileAtomically(demo + name, "x");
        dialogs.said.clear();
        dialogs.defaultNo.clear();
        EXPECT_EQ(Build(Request(temp.Path(), "demo")), std::nullopt);
        ASSERT_EQ(dialogs.said.size(), 1u);
        if (c.held.empty()) {
            EXPECT_TRUE(dialogs.defaultNo.empty());
            EXPECT_NE(dialogs.said[0].find("aldready exists"), std::string::npos);
        } else {
            // Equal lists mean that the one text said was asked through the question that defaults
            // to No.
            EXPECT_EQ(dialogs.defaultNo, dialogs.said);
            EXPECT_EQ(dialogs.said[0], "Target directory \"" + demo + "\" already holds " + c.held +
                                           ". The archiver and the outer build write over files "
                                           "of the same names. Continue?");
        }
    }
    EXPECT_EQ(Runs(), 0u);
}

TEST_F(InnerBuildTest, WithoutBaseAndTargetNothingIsCreatedOrRun) {
    EXPECT_EQ(Build(Request("", "")), std::nullopt);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{"Please enter a target folder first."});
    EXPECT_EQ(Runs(), 0u);
    EXPECT_FALSE(rar.isGenerated());
}

TEST_F(InnerBuildTest, UnsafeNamesAndAReleaseInsideTheSourceAreRefusedBeforeAnything) {
    // Four separate reasons to refuse: quotes and tabs that could break up a command line, a
    // target that climbs out of its base, an outer name that does the same, and a release at
    // src/demo, inside the folder being packed.
    TInnerBuildRequest quote = Request(temp.Path(), "x\"\t-d1\t\"y");
    TInnerBuildRequest escapes = Request(temp / "base" + Sep, "../../escaped");
    TInnerBuildRequest outer = Request(temp.Path(), "demo");
    outer.outerName = "../../";
    TInnerBuildRequest nested = Request(temp / "src" + Sep, "demo");
    for (const TInnerBuildRequest& request : {quote, escapes, outer, nested}) {
        dialogs.said.clear();
        dialogs.answers = {true};  // a question would be answered Yes
        EXPECT_EQ(Build(request), std::nullopt) << request.targetFolder;
        // One text in all, so the refusal came without a question before it, and the Yes set above
        // was not what decided.
        ASSERT_EQ(dialogs.said.size(), 1u);
        EXPECT_TRUE(dialogs.said[0].starts_with("The release cannot be packed: "))
            << dialogs.said[0];
    }
    EXPECT_EQ(Runs(), 0u);
    EXPECT_FALSE(rar.isGenerated());
    EXPECT_FALSE(files::DirectoryExists(temp / "demo"));
    EXPECT_FALSE(files::DirectoryExists(temp / "src" + Sep + "demo"));
}

#ifndef _WIN32
TEST_F(InnerBuildTest, AReleaseFolderThatIsALinkIsAskedAboutAsOne) {
    ASSERT_TRUE(files::ForceDirectories(temp / "elsewhere"));
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "demo");
    EXPECT_EQ(Build(Request(temp.Path(), "demo")), std::nullopt);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{
                                "Target directory \"" + temp / "demo/" +
                                "\" is a symbolic link to \"" + temp / "elsewhere" +
                                "\": the volumes and zips would be written there. Continue?"});
    EXPECT_EQ(Runs(), 0u);
    dialogs.answers = {true};
    // After a Yes the build goes through the link, so the volume turns up in the folder it points
    // to.
    EXPECT_EQ(Build(Request(temp.Path(), "demo")), 1);
    EXPECT_TRUE(files::FileExists(temp / "elsewhere/cvt-dr.rar"));
}
#endif

TEST_F(InnerBuildTest, ACommandLineTooLongIsAnOutcomeOfItsOwn) {
    TInnerBuildRequest request = Request(temp.Path(), "demo");
    request.otherOptions = std::string(1000, 'x');
    // Called directly because Build would reduce the outcome to nullopt and hide its kind. The
    // question callback is left empty: the folder demo does not exist yet, so there is nothing to
    // ask.
    const TInnerOutcome outcome = BuildInnerPackage(rar, request, {});
    EXPECT_EQ(outcome.kind, TInnerOutcome::Kind::CommandLineTooLong);
    EXPECT_EQ(InnerOutcomeText(outcome), "Command line too long for the archiver.");
    EXPECT_EQ(Runs(), 0u);
}
