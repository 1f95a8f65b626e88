/*
 * Checks how command lines are split and joined, how programs are found and started, and how a run
 * is waited for, captured and stopped. The runs go through process::RunAndWait, with a small probe
 * program that stands beside the test program, with shell scripts, or with a file that cannot run.
 * What happened is read from the returned TRunResult and from files the child leaves in a
 * TempFolder that is its working folder. One list of awkward arguments serves both the joining
 * test and a real run, so the text form and the delivery meet the same values. Tests that need
 * /proc, signals or PATH are built outside Windows.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "TempFolder.h"
#include "platform/Files.h"

#ifdef _WIN32
#include <cwchar>

#include "platform/WinApi.h"
// CommandLineToArgvW, after windows.h
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using process::SplitCommandLine;

namespace {

// Looked for in the test program's own folder, so the result does not depend on the current
// folder; the probe has to be built into that same folder.
std::string Probe() {
#ifdef _WIN32
    return files::ProgramDir() + "process_probe.exe";
#else
    return files::ProgramDir() + "process_probe";
#endif
}

using Arguments = std::vector<std::string>;

// The probe, then the rest of its arguments.
Arguments ProbeCommand(Arguments arguments) {
    // The list was taken by value, so the caller's own stays without the program name. RunAndWait
    // expects the program as the first element.
    arguments.insert(arguments.begin(), Probe());
    return arguments;
}

}  // namespace

// Blanks and tabs separate arguments outside quotes, and a quoted stretch joins whatever touches
// it, so glued"  quoted "tail is one argument. Inside quotes a doubled quote stands for one quote
// and the stretch goes on; a quote left open runs to the end of the line.
TEST(Process, SplitsCommandLinesByTheWindowsRules) {
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    };
    // An empty pair of quotes standing alone makes an empty argument, while inside x""y it adds
    // nothing and leaves xy. A line that is empty or all blanks gives no arguments, not one empty
    // one.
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
    // The file exists under the name asked for, so the refusal must come out as CouldNotStart and
    // not as ProgramNotFound.
    files::WriteFileAtomically(temp / "garbage.exe", "neither a program nor a script");
    // With the execute permission set, it is the contents that stop the start, not the file's
    // mode.
    std::filesystem::permissions(temp / "garbage.exe", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    struct Case {
        Arguments arguments;
        std::string folder;
        TStartOutcome outcome;
        int exitCode;
        std::string describe;  // "" where the text depends on the system
    };
    const std::string missingFolder = temp / "no-such-folder";
    const std::string probeName = files::ExtractFileName(Probe());  // as the system found it
    // A missing folder outranks a missing program: the row that has both expects FolderMissing.
    // Started says that the program ran, not that it succeeded, so the probe without arguments is
    // Started with exit code 1. Where nothing ran, the exit code stays 0.
    const Case cases[] = {
        {{"veldrin-no-such-program.exe", "a", "b"},
         temp.Path(),
         TStartOutcome::ProgramNotFound,
         0,
         "veldrin-no-such-program.exe: program not found"},
        {{},
         temp.Path(),
         TStartOutcome::ProgramNotFound,
         0,
         "(no program named): program not found"},
        {ProbeCommand({"out.txt"}), missingFolder, TStartOutcome::FolderMissing, 0,
         Probe() + " not started: the working folder \"" + missingFolder + "\" does not exist"},
        {{"veldrin-no-such-program.exe"}, missingFolder, TStartOutcome::FolderMissing, 0, ""},
        {{temp / "garbage.exe"}, temp.Path(), TStartOutcome::CouldNotStart, 0, ""},
        {ProbeCommand({"out.txt"}), temp.Path(), TStartOutcome::Started, 0,
         probeName + " ended with exit code 0"},
        {{Probe()}, temp.Path(), TStartOutcome::Started, 1, probeName + " ended with exit code 1"},
    };
    for (const Case& c : cases) {
        const std::string line = process::JoinCommandLine(c.arguments);
        process::TRunResult result = process::RunAndWait(c.arguments, c.folder, "title");
        EXPECT_EQ(result.outcome, c.outcome) << line;
        EXPECT_EQ(result.Started(), c.outcome == TStartOutcome::Started) << line;
        EXPECT_EQ(result.exitCode, c.exitCode) << line;
        if (!c.describe.empty()) {
            EXPECT_EQ(result.Describe(), c.describe);
        }
    }
    // The reason is the system's own wording, so the test asks that there is one and that the
    // message ends with it. The program is named without its folder.
    process::TRunResult refused = process::RunAndWait({temp / "garbage.exe"}, temp.Path(), "title");
    EXPECT_EQ(refused.program, "garbage.exe");
    EXPECT_FALSE(refused.reason.empty());
    EXPECT_EQ(refused.Describe(), "garbage.exe could not be started: " + refused.reason);
}

// The handler agrees to go on at each call, so the probe sleeps its 300 ms to the end and the
// result is not marked as stopped.
TEST(Process, TheWaitingHandlerIsCalledUntilTheProgramEnds) {
    TempFolder temp;
    std::vector<long long> calls;
    process::TRunResult result =
        process::RunAndWait(ProbeCommand({"--sleep", "300"}), temp.Path(), "title",
                            [&calls](std::chrono::milliseconds elapsed) {
                                calls.push_back(elapsed.count());
                                return true;
                            });
    ASSERT_TRUE(result.Started());
    EXPECT_FALSE(result.stopped);
    // An ASSERT, because front and back below are undefined on an empty vector. Three calls within
    // 300 ms also keep the handler from being asked too rarely.
    ASSERT_GE(calls.size(), 3u);
    // The first call comes before any time is counted. Later values may repeat but must not go
    // back, and the last has to fall in the final third of the sleep.
    EXPECT_EQ(calls.front(), 0);
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_GE(calls.back(), 200);
}

// A program that would sleep half a minute is ended once the handler says no, and the handler is
// not asked again. The bound is far from both the grace time and the program's own time.
TEST(Process, AHandlerThatReturnsFalseEndsTheProgram) {
    TempFolder temp;
    int calls = 0, callsAfterNo = 0;
    bool said = false;
    const auto start = std::chrono::steady_clock::now();
    process::TRunResult result = process::RunAndWait(
        ProbeCommand({"--sleep", "30000"}), temp.Path(), "title",
        [&](std::chrono::milliseconds elapsed) {
            ++calls;
            // Counted before said is updated, so the call that first answers no is left out and a
            // call after it would show.
            if (said) ++callsAfterNo;
            // Once 100 ms have passed, said stays true whatever later calls bring.
            said = said || elapsed >= std::chrono::milliseconds(100);
            return !said;
        },
        process::TOutput::Captured);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_TRUE(result.Started()) << result.Describe();
    EXPECT_TRUE(result.stopped);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(callsAfterNo, 0);
    EXPECT_EQ(result.Describe(), result.program + ": stopped");
    // 13 is the length of "process_probe"; on Windows the name goes on with ".exe".
    EXPECT_EQ(result.program.substr(0, 13), "process_probe");
}

// What a value may hold that would break out of its argument were it pasted into a command line.
const Arguments HostileArguments = {
    "two words",     "",
    "x\"\t-d1\t\"y", "say\"\"so",
    "tail\\",        "C:\\dir\\\"quoted\\\"\\",
    "\\\\\"",        "-hccd ..;touch pwned",
    "%1 %f",         "a\\\\b c",
};

// Quotes are put around an argument that is empty or holds a blank or a quote; others go in as
// they are. Splitting the line by the Windows rules must give back the same list.
TEST(Process, JoinsArgumentsSoThatWindowsSplitsThemBack) {
    struct Case {
        Arguments arguments;
        std::string line;
    };
    // Backslashes matter only before a quote. In back\"quote the one backslash is doubled and a
    // third escapes the quote, which makes three. A backslash at the end of a quoted argument is
    // doubled too, or it would escape the closing quote.
    const Case cases[] = {
        {{"arj.exe", "a", "-r", "C:\\OUT\\x.arj", "*.*"}, "arj.exe a -r C:\\OUT\\x.arj *.*"},
        {{"arj.exe", "C:\\My Output\\x.arj"}, "arj.exe \"C:\\My Output\\x.arj\""},
        {{"say", ""}, "say \"\""},
        {{"x\"\t-d1\t\"y"}, "\"x\\\"\t-d1\t\\\"y\""},
        {{"tail\\ end\\"}, "\"tail\\ end\\\\\""},  // the last backslash doubled, not the first
        {{"back\\\"quote"}, "\"back\\\\\\\"quote\""},
        {{"plain\\"}, "plain\\"},  // no quotes: backslashes are literal
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(process::JoinCommandLine(c.arguments), c.line) << c.line;
#ifdef _WIN32
    // The reader itself splits each line back into its arguments.
    Arguments all = HostileArguments;
    // CommandLineToArgvW reads the first word by simpler rules, without backslash escapes, so a
    // plain name takes that place and the awkward values are read by the full rules.
    all.insert(all.begin(), "program.exe");
    int count = 0;
    const std::string line = process::JoinCommandLine(all);
    // Widening character by character is enough because the arguments are plain ASCII; the way
    // back below relies on the same.
    const std::wstring wide(line.begin(), line.end());
    wchar_t** split = CommandLineToArgvW(wide.c_str(), &count);
    ASSERT_NE(split, nullptr);
    Arguments back;
    for (int i = 0; i < count; ++i) back.emplace_back(split[i], split[i] + std::wcslen(split[i]));
    // The pointers and their texts are one block, freed once, after the texts have been copied
    // into back.
    LocalFree(split);
    EXPECT_EQ(back, all);
#endif
}

// Far more than a pipe holds, so that a program whose pipe is not read while it runs never ends;
// with and without a waiting handler, which change how the wait is done.
TEST(Process, ACapturedOutputIsReadWhileTheProgramRunsAndItsEndKept) {
    TempFolder temp;
    for (bool waiting : {false, true}) {
        // Counts the handler's calls. The test ++calls > 0 holds at each of them, so the handler
        // lets the program run on.
        int calls = 0;
        process::TRunResult result = process::RunAndWait(
            ProbeCommand({"--print", "30000"}), temp.Path(), "title",
            waiting ? process::TWaitingHandler(
                          [&calls](std::chrono::milliseconds) { return ++calls > 0; })
                    : process::TWaitingHandler(),
            process::TOutput::Captured);
        ASSERT_TRUE(result.Started()) << result.Describe();
        // 4 is what the probe returns after printing, so the program came to its own end.
        EXPECT_EQ(result.exitCode, 4);
        // The numbered lines alone make 318,894 bytes with plain line feeds: 30,000 times 6
        // characters plus 138,894 digits. That is more than is kept, so the text is exactly as
        // long as the limit.
        EXPECT_EQ(result.output.size(), process::CapturedOutputLimit);
        std::string output = result.output;
        std::erase(output, '\r');  // the Windows runtime's text mode
        // Both streams land in one text. The probe flushes standard output before it writes to
        // standard error, which puts "last" after the final numbered line.
        const std::string end = "line 30000\nlast\n";
        // Without this check a short output would make the unsigned subtraction below wrap round.
        ASSERT_GE(output.size(), end.size());
        EXPECT_EQ(output.substr(output.size() - end.size()), end);
        EXPECT_EQ(calls > 0, waiting);
    }
}

TEST(Process, RunsInTheWorkingFolderWithEachArgumentWhole) {
    TempFolder temp;
    ASSERT_TRUE(files::FileExists(Probe())) << Probe();
    const std::string saved = files::CurrentDir();
    Arguments arguments = HostileArguments;
    // The probe's output file is a relative name, so it turns up in the temporary folder only if
    // the child really started there.
    arguments.insert(arguments.begin(), "out.txt");
    ASSERT_TRUE(
        process::RunAndWait(ProbeCommand(arguments), temp.Path(), "creating inner archives...")
            .Started());
    // The working folder is the child's alone; the caller's current folder must not have moved.
    EXPECT_EQ(files::CurrentDir(), saved);
    std::string expected;
    for (const std::string& argument : HostileArguments) expected += argument + "\n";
    // One argument per line is unambiguous here, since none of the values holds a line feed; the
    // empty one shows as an empty line.
    EXPECT_EQ(files::ReadFileBytes(temp / "out.txt"), expected);
    // One argument contains ";touch pwned". Had a shell read the arguments as a command, this file
    // could have appeared.
    EXPECT_FALSE(files::FileExists(temp / "pwned"));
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
    // Copied, because the setenv below may overwrite the text that getenv points to.
    const std::string saved = oldPath ? oldPath : "";
    // The test's folder goes first, so its fakearc is found before another program of that name.
    setenv("PATH", (temp / "bin:" + saved).c_str(), 1);
    EXPECT_EQ(process::FindProgram("fakearc"), temp / "bin/fakearc");
    EXPECT_EQ(process::FindProgram("fakearc.EXE"), temp / "bin/fakearc");
    EXPECT_FALSE(process::FindProgram("notexec"));
    EXPECT_TRUE(
        process::RunAndWait({"fakearc.exe", "a", "-v1440", "x y", "*"}, temp / "work", "title")
            .Started());
    setenv("PATH", saved.c_str(), 1);

    // The star arrives as a star: no shell on the way expands it into the names in the work
    // folder.
    EXPECT_EQ(files::ReadFileBytes(temp / "work/made-by-fakearc"), "a -v1440 x y *\n");
    EXPECT_TRUE(process::FindProgram("/bin/sh"));
}

// Whether process `pid` has ended: gone, or a zombie that nobody has reaped yet.
bool Ended(const std::string& pid) {
    const std::string stat = "/proc/" + pid + "/stat";
    if (!files::FileExists(stat)) return true;
    const std::string text = files::ReadFileBytes(stat);
    // The line reads like "123 (sleep) Z 1". The name in parentheses may hold blanks or
    // parentheses itself, so the last ")" is taken and the state letter stands two places after
    // it.
    const std::size_t name = text.rfind(')');
    return name != std::string::npos && text.compare(name, 3, ") Z") == 0;
}

// The program's group ends with it: what it started in the background, and a program that
// ignores SIGTERM (SIGKILL follows).
TEST(Process, AStopEndsTheProgramsWholeGroup) {
    // Both scripts write the background sleep's process id to "pid" and then stay busy. An ignored
    // signal is inherited, so in the second the sleeps ignore SIGTERM as well.
    const char* scripts[] = {
        "sleep 30 & echo $! > pid; sleep 30",
        "trap '' TERM; sleep 30 & echo $! > pid; sleep 30",
    };
    for (const char* script : scripts) {
        TempFolder temp;
        const auto start = std::chrono::steady_clock::now();
        process::TRunResult result = process::RunAndWait(
            {"/bin/sh", "-c", script}, temp.Path(), "title", [&temp](std::chrono::milliseconds) {
                // The shell creates the file empty before echo fills it, so its existence is not
                // enough. The answer turns to false, which stops the program, once there is text
                // in it.
                return !files::FileExists(temp / "pid") ||
                       files::ReadFileBytes(temp / "pid").empty();
            });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << script;
        EXPECT_TRUE(result.stopped) << script;
        std::string pid = files::ReadFileBytes(temp / "pid");
        // Cuts the line feed, as the id becomes part of a /proc path. With no other character in
        // the text, npos + 1 is 0 and the whole text goes.
        pid.erase(pid.find_last_not_of('\n') + 1);
        bool ended = false;
        // Waits up to about a second, 100 times 10 ms, since a killed process need not vanish at
        // once.
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = Ended(pid);
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << script << ": the background sleep " << pid << " still runs";
    }
}

// Apart from the terminal: input from /dev/null, so that a read never stops it, and a process
// group of its own, so that a Ctrl-C there reaches only the caller.
TEST(Process, TheChildRunsApartFromTheTerminal) {
    TempFolder temp;
    // Field 5 of the stat line is the process group, and $$ is the shell's own id. The two are
    // equal when the shell leads a group of its own.
    const std::string script =
        "readlink /proc/self/fd/0 > input; cut -d' ' -f5 /proc/$$/stat > group; echo $$ > pid";
    EXPECT_TRUE(process::RunAndWait({"/bin/sh", "-c", script}, temp.Path(), "title").Started());
    EXPECT_EQ(files::ReadFileBytes(temp / "input"), "/dev/null\n");
    EXPECT_EQ(files::ReadFileBytes(temp / "group"), files::ReadFileBytes(temp / "pid"));
}

TEST(Process, TheChildGetsOnlyTheStandardHandles) {
    TempFolder temp;
    int fd = open((temp / "held").c_str(), O_CREAT | O_WRONLY, 0600);  // inheritable
    // Numbers 0 to 2 are the handles the child is meant to have, so the test needs one above them.
    // A failed open, -1, is caught here as well.
    ASSERT_GE(fd, 3);
    const std::string check =
        "test -e /proc/self/fd/" + std::to_string(fd) + " && echo open > out || echo closed > out";
    EXPECT_TRUE(process::RunAndWait({"/bin/sh", "-c", check}, temp.Path(), "title").Started());
    // Closed only after the run, so that there was an open descriptor to inherit while the child
    // started.
    close(fd);
    EXPECT_EQ(files::ReadFileBytes(temp / "out"), "closed\n");
}
#endif

// Lines as a terminal shows them: progress drawn over with backspaces and carriage returns
// leaves its last state, blank lines and other control characters go.
TEST(Process, LastLinesAreWhatATerminalWouldShow) {
    // In the "Adding x" row four backspaces go back over "  0%" and "100%" is written in its
    // place, which leaves two of the four blanks. A carriage return before the line feed erases
    // nothing, blank lines do not count towards the number asked for, and a last line without a
    // line feed does.
    struct Case {
        std::string output;
        std::size_t count;
        std::string expected;
    } cases[] = {
        {"", 3, ""},
        {"a\nb\nc\n", 2, "b\nc"},
        {"a\r\n\n  \nb\r\n", 5, "a\nb"},
        {"Adding x    0%\b\b\b\b100%\nDone", 5, "Adding x  100%\nDone"},
        {"10%\r55%\r100%\n", 1, "100%"},
        {"bell\a here\x1b\n", 1, "bell here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process::LastLines(c.output, c.count), c.expected) << c.output;
}
#ifdef _WIN32
TEST(Process, FindsProgramsTheWindowsWay) {
    std::string probe = Probe();
    EXPECT_TRUE(process::FindProgram(probe.substr(0, probe.size() - 4)));  // ".exe" is implied
    // A bare name without a folder is found through the system's own search.
    EXPECT_TRUE(process::FindProgram("cmd.exe"));
}
#endif
