#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "TempFolder.h"
#include "platform/Files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using process::SplitCommandLine;

namespace {

std::string Probe() {
#ifdef _WIN32
    return files::ProgramDir() + "process_probe.exe";
#else
    return files::ProgramDir() + "process_probe";
#endif
}

// The probe's path in double quotes, then the rest of a command line.
std::string ProbeCommand(const std::string& arguments) {
    std::string line = "\"";
    line += Probe();
    line += "\" ";
    return line + arguments;
}

}  // namespace

TEST(Process, SplitsCommandLinesByTheWindowsRules) {
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"arj a -r name *", {"arj", "a", "-r", "name", "*"}},
        {"  two  blanks\tand tab ", {"two", "blanks", "and", "tab"}},
        {"rar a \"C:\\Release Folder\\out\" x", {"rar", "a", "C:\\Release Folder\\out", "x"}},
        {"say \"\" empty", {"say", "", "empty"}},
        {"say \"a \"\"quoted\"\" word\"", {"say", "a \"quoted\" word"}},
        {"glued\"  quoted \"tail", {"glued  quoted tail"}},
        {"x\"\"y", {"xy"}},
        {"trailing \"open quote", {"trailing", "open quote"}},
        {"back\\slash\\ stays", {"back\\slash\\", "stays"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(Process, EachStartSaysHowItCameOut) {
    using process::TStartOutcome;
    TempFolder temp;
    files::WriteFileAtomically(temp / "garbage.exe", "neither a program nor a script");
    std::filesystem::permissions(temp / "garbage.exe", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    struct Case {
        std::string line, folder;
        TStartOutcome outcome;
        int exitCode;
        std::string describe;  // "" where the text depends on the system
    };
    const std::string missingFolder = temp / "no-such-folder";
    const Case cases[] = {
        {"veldrin-no-such-program.exe a b", temp.Path(), TStartOutcome::ProgramNotFound, 0,
         "veldrin-no-such-program.exe: program not found"},
        {"", temp.Path(), TStartOutcome::ProgramNotFound, 0,
         "(no program named): program not found"},
        {ProbeCommand("out.txt"), missingFolder, TStartOutcome::FolderMissing, 0,
         Probe() + " not started: the working folder \"" + missingFolder + "\" does not exist"},
        {"veldrin-no-such-program.exe", missingFolder, TStartOutcome::FolderMissing, 0, ""},
        {"\"" + temp / "garbage.exe" + "\"", temp.Path(), TStartOutcome::CouldNotStart, 0, ""},
        {ProbeCommand("out.txt"), temp.Path(), TStartOutcome::Started, 0,
         Probe() + " ended with exit code 0"},
        {"\"" + Probe() + "\"", temp.Path(), TStartOutcome::Started, 1,
         Probe() + " ended with exit code 1"},
    };
    for (const Case& c : cases) {
        process::TRunResult result = process::RunAndWait(c.line, c.folder, "title");
        EXPECT_EQ(result.outcome, c.outcome) << c.line;
        EXPECT_EQ(result.Started(), c.outcome == TStartOutcome::Started) << c.line;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.line;
        if (!c.describe.empty()) {
            EXPECT_EQ(result.Describe(), c.describe);
        }
    }
    process::TRunResult refused =
        process::RunAndWait("\"" + temp / "garbage.exe" + "\"", temp.Path(), "title");
    EXPECT_EQ(refused.program, temp / "garbage.exe");
    EXPECT_FALSE(refused.reason.empty());
    EXPECT_EQ(refused.Describe(),
              temp / "garbage.exe" + " could not be started: " + refused.reason);
}

TEST(Process, TheWaitingHandlerIsCalledUntilTheProgramEnds) {
    TempFolder temp;
    std::vector<long long> calls;
    process::TRunResult result = process::RunAndWait(
        ProbeCommand("--sleep 300"), temp.Path(), "title",
        [&calls](std::chrono::milliseconds elapsed) { calls.push_back(elapsed.count()); });
    ASSERT_TRUE(result.Started());
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), 0);
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_GE(calls.back(), 200);
}

TEST(Process, RunsInTheWorkingFolderWithTheArguments) {
    TempFolder temp;
    ASSERT_TRUE(files::FileExists(Probe())) << Probe();
    const std::string saved = files::CurrentDir();
    ASSERT_TRUE(process::RunAndWait(ProbeCommand("out.txt \"two words\" \"\" say\"\"so"),
                                    temp.Path(), "creating inner archives...")
                    .Started());
    EXPECT_EQ(files::CurrentDir(), saved);
    EXPECT_EQ(files::ReadFileBytes(temp / "out.txt"), "two words\n\nsayso\n");
}

#ifndef _WIN32
TEST(Process, FindsNameExeAsNameOnThePath) {
    TempFolder temp;
    ASSERT_TRUE(files::ForceDirectories(temp / "bin"));
    ASSERT_TRUE(files::ForceDirectories(temp / "work"));
    files::WriteFileAtomically(temp / "bin/fakearc", "#!/bin/sh\necho \"$@\" > made-by-fakearc\n");
    chmod((temp / "bin/fakearc").c_str(), 0755);
    files::WriteFileAtomically(temp / "bin/notexec", "#!/bin/sh\n");

    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (temp / "bin:" + saved).c_str(), 1);
    EXPECT_EQ(process::FindProgram("fakearc"), temp / "bin/fakearc");
    EXPECT_EQ(process::FindProgram("fakearc.EXE"), temp / "bin/fakearc");
    EXPECT_FALSE(process::FindProgram("notexec"));
    EXPECT_TRUE(
        process::RunAndWait("fakearc.exe a -v1440 \"x y\" *", temp / "work", "title").Started());
    setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(files::ReadFileBytes(temp / "work/made-by-fakearc"), "a -v1440 x y *\n");
    EXPECT_TRUE(process::FindProgram("/bin/sh"));
}

TEST(Process, TheChildGetsOnlyTheStandardHandles) {
    TempFolder temp;
    int fd = open((temp / "held").c_str(), O_CREAT | O_WRONLY, 0600);  // inheritable
    ASSERT_GE(fd, 3);
    const std::string check =
        "test -e /proc/self/fd/" + std::to_string(fd) + " && echo open > out || echo closed > out";
    EXPECT_TRUE(
        process::RunAndWait("/bin/sh -c \"" + check + "\"", temp.Path(), "title").Started());
    close(fd);
    EXPECT_EQ(files::ReadFileBytes(temp / "out"), "closed\n");
}
#else
TEST(Process, FindsProgramsTheWindowsWay) {
    std::string probe = Probe();
    EXPECT_TRUE(process::FindProgram(probe.substr(0, probe.size() - 4)));  // ".exe" is implied
    EXPECT_TRUE(process::FindProgram("cmd.exe"));
}
#endif
