// The Linux hive file as several processes share it: types survive, concurrent writers lose
// nothing, a writer that dies leaves the previous file, and a damaged file is set aside.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "RegistrySandbox.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Registry.h"

namespace {

// Starts with a backslash and without a root name, so a test that writes a hive by hand can put it
// straight after HKEY_CURRENT_USER.
const std::string Key = RegistrySandbox::UserKey() + "\\Hive";

// The exit code is -1 when the program did not end by itself, for example because a signal killed
// it.
struct Result {
    int exitCode;
    std::string output;
};

// Runs the helper program with the given arguments (no blanks in them) and collects its output.
Result HiveTool(const std::string& arguments) {
    // The command goes through the shell, which splits it at blanks and treats backslashes as
    // escapes; keys therefore have to pass through Quoted first.
    std::string command = std::string(VELDRIN_BINARY_DIR) + "/bin/hive_tool " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // Called after the output has been read to its end, so the program cannot get stuck on a full
    // pipe. The result is a wait status, from which the exit code has to be taken out.
    int status = pclose(pipe);
    return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Within single quotes the shell leaves backslashes alone. A key that holds a single quote itself
// would end the quoting early.
std::string Quoted(const std::string& key) { return "'" + key + "'"; }

// The framework makes a new fixture object for each test, so every test gets a sandbox of its own.
// Its hive file is the meeting point: TRegistry works on it in this process, and the helper
// program does so in others.
class HiveFile : public testing::Test {
protected:
    RegistrySandbox sandbox;
};

}  // namespace

TEST_F(HiveFile, ValuesKeepTheirTypesAcrossProcesses) {
    {
        // The block ends this object before the helper starts, so what the helper prints can only
        // come from the file.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteString("text", "5");
        reg.WriteInteger("number", 5);
    }
    // The text "5" and the number 5 look alike when printed, so the type in front is what shows
    // that they were stored differently.
    EXPECT_EQ(HiveTool("get " + Quoted(Key) + " text").output, "sz:5\n");
    EXPECT_EQ(HiveTool("get " + Quoted(Key) + " number").output, "dword:5\n");
    EXPECT_EQ(HiveTool("get " + Quoted(Key) + " none").output, "missing\n");
    // A missing key gives exit code 2, unlike a missing value in an existing key, which is printed
    // as "missing".
    EXPECT_EQ(HiveTool("get " + Quoted(Key + "\\Nothing") + " x").exitCode, 2);

    // The other direction: another process writes, and this one has to see the value with its
    // type.
    ASSERT_EQ(HiveTool("set " + Quoted(Key) + " child dword 42").exitCode, 0);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_EQ(reg.GetDataType("child"), TRegDataType::Integer);
    EXPECT_EQ(reg.ReadInteger("child"), 42);
}

TEST_F(HiveFile, ConcurrentWritersLoseNothing) {
    const int count = 40;
    std::string tool = std::string(VELDRIN_BINARY_DIR) + "/bin/hive_tool fill " + Quoted(Key);
    std::FILE* a = popen((tool + " a " + std::to_string(count)).c_str(), "r");
    // Started before the first one is waited for, so both run at the same time. Each write reads
    // the file, changes it and replaces it; without exclusion between the two, one would put back
    // a file that lacks the other's newest value.
    std::FILE* b = popen((tool + " b " + std::to_string(count)).c_str(), "r");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pclose(a), 0);
    EXPECT_EQ(pclose(b), 0);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    // The names differ by prefix, so all 80 values have to be there, each with its own number.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(reg.ReadInteger("a" + std::to_string(i)), i);
        EXPECT_EQ(reg.ReadInteger("b" + std::to_string(i)), i);
    }
}

TEST_F(HiveFile, AWriterThatDiesBeforeTheRenameLeavesThePreviousFile) {
    ASSERT_EQ(HiveTool("set " + Quoted(Key) + " kept sz before").exitCode, 0);
    const std::string before = files::ReadFileBytes(sandbox.HiveFile());

    // Exit code 3 tells the staged death from an ordinary failure, which would leave the file
    // untouched as well and prove nothing.
    EXPECT_EQ(HiveTool("--crash-before-rename set " + Quoted(Key) + " kept sz after").exitCode, 3);
    EXPECT_EQ(files::ReadFileBytes(sandbox.HiveFile()), before);

    // The temporary file left behind disturbs neither readers nor the next writer.
    EXPECT_EQ(HiveTool("get " + Quoted(Key) + " kept").output, "sz:before\n");
    ASSERT_EQ(HiveTool("set " + Quoted(Key) + " kept sz later").exitCode, 0);
    EXPECT_EQ(HiveTool("get " + Quoted(Key) + " kept").output, "sz:later\n");
}

TEST_F(HiveFile, ADamagedFileIsSetAsideAndReported) {
    const std::string hive = sandbox.HiveFile();
    files::WriteFileAtomically(hive, "not a registry file\n");

    // Capturing has to begin before the first access, because that is when the damage is found and
    // reported.
    testing::internal::CaptureStderr();
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(Key, false));
    EXPECT_FALSE(reg.OpenKey(Key, false));
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find(hive + ".bad"), std::string::npos) << report;
    // The first and the last place of the prefix are the same, so it does not occur twice,
    // although the key was opened two times.
    EXPECT_EQ(report.find("veldrin:"), report.rfind("veldrin:"))
        << "reported more than once: " << report;
    EXPECT_EQ(files::ReadFileBytes(hive + ".bad"), "not a registry file\n");
    // The damaged file was moved, not copied; otherwise the next access would find it again.
    EXPECT_FALSE(files::FileExists(hive));

    // The store goes on working from empty; a second damaged file does not replace the first.
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString("fresh", "yes");
    // Damaged behind the back of an object that has just written to it, so the object must look at
    // the file again and not answer from memory.
    files::WriteFileAtomically(hive, "[broken\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reg.KeyExists(Key));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(files::ReadFileBytes(hive + ".bad"), "not a registry file\n");
    // The name ".bad" is taken by now, so a number is added and both damaged files remain for the
    // user.
    EXPECT_EQ(files::ReadFileBytes(hive + ".bad.1"), "[broken\n");
}

TEST_F(HiveFile, SettingsOfTheEarlierBuildAreKeptAndTheNextWriteMigratesThem) {
    const std::string hive = sandbox.HiveFile();
    // As the earlier build wrote a text holding a line break: its bytes, without a zero.
    files::WriteFileAtomically(hive, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER" +
                                         Key + "]\n\"lines\"=hex(1):61,0a,62\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_EQ(reg.ReadString("lines"), "a\nb");
    // Changing another value is enough, since the whole file is written anew and "lines" goes out
    // in the present form with it.
    reg.WriteInteger("other", 1);
    EXPECT_FALSE(files::FileExists(hive + ".bad"));
    // Each character now takes two bytes, low byte first, and a zero character ends the text: 61
    // becomes 61,00, and the line break 0a becomes 0a,00.
    EXPECT_NE(files::ReadFileBytes(hive).find("\"lines\"=hex(1):61,00,0a,00,62,00,00,00\n"),
              std::string::npos);
}

TEST_F(HiveFile, ReadsNeedNoLockAndFailedWritesNameTheFile) {
    const std::string hive = sandbox.HiveFile();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteString("kept", "yes");
    }
    // Another account's lock file, which this one cannot open, and a hive it may only read.
    ASSERT_EQ(chmod(hive.c_str(), 0644), 0);
    // The other account also has to be able to pass through the folder, or the read would fail for
    // a reason this test is not about.
    ASSERT_EQ(chmod(sandbox.Folder().Path().c_str(), 0755), 0);
    const std::string lock = hive + ".lock";
    std::FILE* made = std::fopen(lock.c_str(), "w");
    ASSERT_TRUE(made);
    std::fclose(made);
    ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    if (!root) GTEST_SKIP() << "another account's lock file needs root to be made";
    // Giving up root cannot be undone, so a child process does it and the test program keeps its
    // rights.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. The
        // child leaves through _exit everywhere, which runs no destructors or exit handlers, so it
        // cannot clean up the sandbox its parent still uses.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        TRegistry reg;
        if (!reg.OpenKey(Key, false) || reg.ReadString("kept") != "yes") _exit(1);
        try {
            reg.WriteString("kept", "no");
        } catch (const ERegistryException& e) {
            _exit(std::string(e.what()).find("\"" + hive + "\"") != std::string::npos ? 0 : 2);
        }
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the read failed, 2: the error does not name the hive, 3: cannot become nobody, "
           "4: the write did not fail";
}

TEST_F(HiveFile, LivesWhereTheEnvironmentSays) {
    const TempFolder& temp = sandbox.Folder();
    struct Case {
        std::string registry, xdg;  // empty: unset
        std::string expected;
    };
    // HOME is set in all three cases, so the first two also show that either variable goes before
    // it. The folders named do not exist yet and have to be made by the first write.
    const Case cases[] = {
        {temp / "own.reg", "", temp / "own.reg"},
        {"", temp / "xdg", temp / "xdg/veldrin/registry.reg"},
        {"", "", temp / "home/.config/veldrin/registry.reg"},
    };
    const char* home = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be good after setenv changes
    // the same variable.
    const std::string savedHome = home ? home : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    setenv("HOME", (temp / "home").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // An empty entry removes the variable, so the case tests one that is not set, not one set
        // to an empty text.
        c.registry.empty() ? unsetenv("VELDRIN_REGISTRY")
                           : setenv("VELDRIN_REGISTRY", c.registry.c_str(), 1);
        c.xdg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", c.xdg.c_str(), 1);
        TRegistry reg;
        EXPECT_FALSE(reg.KeyExists(Key));  // reading creates nothing
        EXPECT_FALSE(files::FileExists(c.expected));
        EXPECT_FALSE(files::FileExists(c.expected + ".lock"));
        // Opening with creation is already a change, so the file appears without any value being
        // written.
        ASSERT_TRUE(reg.OpenKey(Key, true));
        EXPECT_TRUE(files::FileExists(c.expected));
    }
    // A variable that was not set before is removed again and not left behind as an empty one.
    savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
    savedXdg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

TEST_F(HiveFile, IsWrittenOnlyForAChangeAndThroughALink) {
    // The hive is a link to a file elsewhere, as a user who keeps the settings in a synced
    // folder has it.
    const std::string real = sandbox.Folder() / "synced.reg";
    files::WriteFileAtomically(real, "Windows Registry Editor Version 5.00\n");
    ASSERT_EQ(symlink(real.c_str(), sandbox.HiveFile().c_str()), 0);
    // An atomic write puts a new file in place of the old one. Both exist side by side until the
    // rename, so the number is sure to change with every write, and an unchanged number means that
    // none took place.
    const auto inode = [&] {
        struct stat info {};
        stat(real.c_str(), &info);
        return info.st_ino;
    };
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteInteger("n", 1);
    struct stat link {};
    // lstat looks at the link itself, where stat would follow it; a write that renamed over the
    // link would have left a regular file here.
    ASSERT_EQ(lstat(sandbox.HiveFile().c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_NE(files::ReadFileBytes(real).find("\"n\"=dword:00000001"), std::string::npos);

    // The same value again, and the key opened again with creation: nothing is written.
    const auto written = inode();
    reg.WriteInteger("n", 1);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    EXPECT_EQ(inode(), written);
    reg.WriteInteger("n", 2);
    EXPECT_NE(inode(), written);

    // An edit in place, of the same size, at once after a read, is seen by the next read.
    EXPECT_EQ(reg.ReadInteger("n"), 2);
    std::string text = files::ReadFileBytes(real);
    text.replace(text.find("dword:00000002"), 14, "dword:00000003");
    // Opened for update, the file is neither emptied nor replaced: inode and size stay the same,
    // so these two cannot tell the store that it has changed.
    std::FILE* file = std::fopen(real.c_str(), "r+");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    EXPECT_EQ(reg.ReadInteger("n"), 3);
}

TEST_F(HiveFile, AKeyWithoutItsParentsStaysOneLineWhenTheFileIsWritten) {
    // 2,000 levels, listed alone: writing every parent would make the file 4,000 times longer.
    std::string deep = "HKEY_CURRENT_USER\\Deep";
    for (int i = 0; i < 2000; ++i) deep += "\\k";
    const std::string text =
        "Windows Registry Editor Version 5.00\n\n[" + deep + "]\n\"v\"=\"x\"\n";
    files::WriteFileAtomically(sandbox.HiveFile(), text);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString("other", "y");
    // The spare 1,000 bytes leave room for the added key and its value, but not for the lines of
    // 2,000 parents.
    EXPECT_LT(files::ReadFileBytes(sandbox.HiveFile()).size(), text.size() + 1000);
    // Cuts off the root name, since OpenKey takes the path from the first backslash on:
    // "\Deep\k\k" and so forth.
    ASSERT_TRUE(reg.OpenKey(deep.substr(deep.find('\\')), false));
    EXPECT_EQ(reg.ReadString("v"), "x");
    EXPECT_TRUE(reg.KeyExists("\\Deep\\k\\k"));  // a parent the file does not list
}
