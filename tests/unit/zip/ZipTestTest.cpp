// Testing one archive: archives of other tools test clean, and damage inside an entry names the
// entry and says what is wrong.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "ZipTestSupport.h"
#include "zip/ZipTest.h"

using namespace ziptest;

namespace {

std::uint32_t Crc32OfText(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(ZipTest, OtherToolsArchivesTestCleanAndKeepTheAskedEntry) {
    ScratchDir dir;
    dir.Write("in/a.bin", Pseudorandom(70000, 1));
    // Stored in mixed case but asked for below as "file_id.diz", so the lookup has to ignore
    // letter case.
    dir.Write("in/File_Id.Diz", "Game [02/05]\r\n");
    dir.Write("in/text.txt", std::string(300000, 't'));
    // Each command runs inside "in" and writes to "../", which gives the entries bare names and
    // puts the archives directly in the scratch folder.
    struct Tool {
        const char* program;
        std::string command;
    } tools[] = {
        {"zip",
         "cd " + Quote(dir.Path("in")) + " && zip -q -X ../info.zip a.bin File_Id.Diz text.txt"},
        // Streamed output: sizes and CRCs in data descriptors after the data.
        {"zip", "cd " + Quote(dir.Path("in")) + " && cat text.txt | zip -q -fd ../stream.zip -"},
        {"7z",
         "cd " + Quote(dir.Path("in")) + " && 7z a -tzip ../seven.zip a.bin File_Id.Diz text.txt"},
    };
    int tested = 0;
    for (const Tool& tool : tools) {
        if (!HaveTool(tool.program)) {
            std::cout << "[   NOTE   ] " << tool.program << " is not installed; left out\n";
            continue;
        }
        // Qualified because testing::Test has a member called Run, which would hide the helper
        // inside a test body.
        ASSERT_TRUE(ziptest::Run(tool.command)) << tool.command;
        ++tested;
    }
    for (const char* name : {"info.zip", "stream.zip", "seven.zip"}) {
        const std::string path = dir.Path(name);
        // An archive is absent when its tool is not installed; a tool that failed has already
        // ended the test above.
        if (!files::FileExists(path)) continue;
        SCOPED_TRACE(name);
        const TZipTestResult result = TestZipArchive(path, "file_id.diz");
        // The streamed text is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(result.problems.empty())
            << result.problems.front().entry << ": " << result.problems.front().message;
        // This CRC covers the archive file as a whole, not one of its entries.
        EXPECT_EQ(result.fileCrc32, Crc32OfText(ReadAll(path)));
        // stream.zip holds just the data piped in, so it has no such entry to keep.
        if (std::string(name) != "stream.zip") {
            EXPECT_EQ(result.keptEntry, std::optional<std::string>("Game [02/05]\r\n"));
        }
    }
    // Without any tool the loop above checks nothing, so the test is reported as skipped instead
    // of passed.
    if (tested == 0) GTEST_SKIP() << "neither zip nor 7z is installed";
}

TEST(ZipTest, DamageNamesTheEntry) {
    ScratchDir dir;
    const std::string stored = Pseudorandom(5000, 2);
    const std::string path = dir.Path("t.zip");
    BuildStoredArchive(path, {{"a.bin", stored, ""}, {"b.txt", "hello", ""}});
    // a.bin is the first entry, so its local header starts at offset 0; 5 is the length of its
    // name.
    const std::size_t aData = LocalHeaderFixedSize + 5;  // a.bin's data follows its name
    // Each expected string is the entry name, "|" and the start of the message, in the order
    // reported. Nothing before the "|" means the problem concerns the archive as a whole. Edits at
    // "PK\1\2" change the central record alone, so the local header still holds the true values
    // and the two disagree.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::vector<std::string> expected;  // "entry|start of the message"
    } cases[] = {
        {"sound", [](std::string&) {}, {}},
        {"a flipped byte", [&](std::string& z) { z[aData + 100] ^= 1; }, {"a.bin|CRC-32 is "}},
        {"a wrong size in the directory",
         [&](std::string& z) {
             // Central records follow the order of the entries, so the first match is a.bin's.
             const std::size_t central = z.find("PK\1\2");
             // Offset 24 holds the uncompressed size. The compressed size stays 5000, hence "5000
             // for 4999", and the data then yields one byte more than stated, which is the second
             // problem.
             Patch32(z, central + 24, 4999);
         },
         {"a.bin|its local header gives 5000 bytes for 5000, the central directory 5000 for 4999",
          "a.bin|5000 bytes, the archive says 4999"}},
        {"an unknown method",
         [&](std::string& z) { Patch16(z, z.find("PK\1\2") + 10, 12); },
         {"a.bin|compression method 12 cannot be tested"}},
        {"no local header",
         [&](std::string& z) { z[0] = 'X'; },
         {"a.bin|there is no local header at offset 0"}},
        {"deflated data that is not deflate",
         [&](std::string& z) { Patch16(z, z.find("PK\1\2") + 10, 8); },
         {"a.bin|its local header gives compression method 0, the central directory 8",
          "a.bin|the compressed data is damaged"}},
        {"the end record gone",
         [&](std::string& z) { z.resize(z.size() - 22); },
         {"|the end of central directory record is missing"}},
        {"an empty file",
         [&](std::string& z) { z.clear(); },
         {"|it is an empty file, not a zip archive"}},
    };
    const std::string original = ReadAll(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the sound bytes, as the file on disk still carries the previous
        // case's damage.
        std::string bytes = original;
        c.damage(bytes);
        WriteAll(path, bytes);
        const TZipTestResult result = TestZipArchive(path);
        // Has to be an ASSERT: the loop below indexes problems by the expected count.
        ASSERT_EQ(result.problems.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const std::string got = result.problems[i].entry + "|" + result.problems[i].message;
            // Compares only the expected prefix, so varying details such as the CRC values need
            // not be spelled out; a failure prints the full text.
            EXPECT_EQ(got.substr(0, c.expected[i].size()), c.expected[i]) << got;
        }
    }
    // A file that does not exist is reported as a problem in the result, not thrown.
    EXPECT_EQ(TestZipArchive(dir.Path("nosuch.zip")).problems.size(), 1u);
}

}  // namespace
