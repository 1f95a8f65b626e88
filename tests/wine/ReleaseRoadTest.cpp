// The release road on the Windows code paths: every console archiver (a stand-in, see
// ConsoleArchiverStandIn.cpp) started through the Windows process layer, in a source folder whose
// path holds blanks and a non-ASCII letter, writing its volumes into a release folder below a
// folder whose long name holds a blank, so that RAR is given the short form of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../unit/platform/TempFolder.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

const std::string ConsoleTitle = "creating inner archives...";

void SetEnv(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

// One stand-in run as its log records it.
struct StandInRun {
    std::string program, commandLine, cwd, startupTitle, error;
    std::vector<std::string> args;
};

std::vector<StandInRun> ReadStandInLog(const std::string& path) {
    std::vector<StandInRun> runs;
    if (!files::FileExists(path)) return runs;
    const std::string text = files::ReadFileBytes(path);
    StandInRun run;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (key == "program") run.program = value;
        if (key == "commandline") run.commandLine = value;
        if (key == "cwd") run.cwd = value;
        if (key == "startup-title") run.startupTitle = value;
        if (key == "error") run.error = value;
        if (key == "arg") run.args.push_back(value);
        if (key == "end") runs.push_back(std::exchange(run, StandInRun{}));
    }
    return runs;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const files::DirEntry& entry : files::ListDirectory(folder)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Each archiver as the release road uses it: its command line in the Windows form, with the
// release folder as the program gives it to that archiver, and the names of the volumes it writes,
// in their order.
struct Archiver {
    const char* name;
    std::string (*commandLine)(const std::string& longRelease, const std::string& shortRelease);
    std::vector<std::string> volumes;
};
const Archiver Archivers[] = {
    {"arj",
     [](const std::string& release, const std::string&) {
         return "arj.exe a -r -y -v1440 -m1  \"" + release + "cvt-dr.arj\" *.*";
     },
     {"cvt-dr.arj", "cvt-dr.a01", "cvt-dr.a02"}},
    {"rar",
     [](const std::string&, const std::string& shortRelease) {
         return "rar.exe a -r -y -v1440k -m3  " + shortRelease + "cvt-dr.rar *.*";
     },
     {"cvt-dr.rar", "cvt-dr.r00", "cvt-dr.r01"}},
    {"ace",
     [](const std::string& release, const std::string&) {
         return "ace.exe a -r -y -v1440 -m3  \"" + release + "cvt-dr.ace\" *.*";
     },
     {"cvt-dr.ace", "cvt-dr.c00", "cvt-dr.c01"}},
};

class ReleaseRoad : public testing::Test {
protected:
    ReleaseRoad() {
        files::ForceDirectories(source + "sub");
        files::WriteFileAtomically(source + "setup.exe", Bytes(3000000, 's'));
        files::WriteFileAtomically(source + "README", Bytes(1000, 'r'));  // "*.*" takes it too
        files::WriteFileAtomically(source + "sub\\data.bin", Bytes(2000, 'd'));
        files::CreateDir(releaseParent);
        files::CreateDir(release);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        SetEnv("PATH", files::FullPath(files::ProgramDir() + "..\\console-archivers"));
        SetEnv("VELDRIN_STANDIN_LOG", log);
    }
    ~ReleaseRoad() override { SetEnv("PATH", savedPath); }

    static std::string Bytes(std::size_t size, char seed) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char(seed + i * 7 % 251);
        return bytes;
    }

    // The source files in the order the archivers take them, end to end.
    std::string SourceBytes() const {
        return files::ReadFileBytes(source + "README") +
               files::ReadFileBytes(source + "setup.exe") +
               files::ReadFileBytes(source + "sub\\data.bin");
    }

    // Starts the archiver of `line` in the source folder with the console title and waits, as the
    // inner build does. Once the command line has a pack command, the road runs through it: the
    // archive choice seeded into the registry, veldrin-cli.exe started here the same way, and the
    // checks of the archiver's run kept as they are.
    bool RunArchiver(const std::string& line) {
        return process::RunAndWait(line, source, ConsoleTitle).Started();
    }

    TempFolder temp;
    const std::string source = temp / "My Source f\xF6lder\\";  // "ö" in code page 1252
    const std::string releaseParent = temp / "Release Packages\\";
    const std::string release = releaseParent + "DEMO\\";
    const std::string log = temp / "standins.log";
    std::string savedPath;
};

}  // namespace

TEST_F(ReleaseRoad, AFolderNameLongerThanEightThreeWithABlankHasAShortForm) {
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

TEST_F(ReleaseRoad, EveryArchiverRunsInTheSourceFolderWithItsCommandLine) {
    const std::string shortRelease = files::ShortPathName(release).value_or(release);
    ASSERT_EQ(shortRelease.find(' '), std::string::npos) << shortRelease;
    for (const Archiver& archiver : Archivers) {
        SCOPED_TRACE(archiver.name);
        const std::string line = archiver.commandLine(release, shortRelease);
        ASSERT_TRUE(RunArchiver(line));
        std::vector<StandInRun> runs = ReadStandInLog(log);
        ASSERT_FALSE(runs.empty());
        const StandInRun& run = runs.back();
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.program, archiver.name);
        EXPECT_EQ(run.commandLine, line);
        EXPECT_EQ(run.cwd + "\\", source);
        // The title the archiver's console is made with. (Wine without a terminal gives the
        // archiver no console, so the console's own title cannot be read back here; on Windows it
        // shows this title when the window program starts the archiver, which has no console.)
        EXPECT_EQ(run.startupTitle, ConsoleTitle);
        // The archive path reaches the archiver as one word, quoted or in short form.
        const std::string folder = archiver.name == std::string("rar") ? shortRelease : release;
        ASSERT_EQ(run.args.size(), 7u);
        EXPECT_EQ(run.args[5], folder + "cvt-dr." + archiver.name);
        EXPECT_EQ(run.args[6], "*.*");

        // The volumes, cut to 1440 KiB, hold the source files end to end.
        std::vector<std::string> expected = archiver.volumes;
        std::sort(expected.begin(), expected.end());
        const std::vector<std::string> names = NamesIn(release);
        EXPECT_EQ(names, expected);
        std::string joined;
        for (const std::string& name : archiver.volumes) {
            const std::string volume = files::ReadFileBytes(release + name);
            if (name != archiver.volumes.back()) {
                EXPECT_EQ(volume.size(), 1440u * 1024) << name;
            }
            joined += volume;
        }
        EXPECT_TRUE(joined == SourceBytes());
        for (const std::string& name : names) files::DeleteFile(release + name);
    }
}
