// Checking a release folder: a release packed with the SFV and its own disk number in each
// file_id.diz verifies clean, and each kind of damage gives its one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>

#include "../platform/TempFolder.h"
#include "packaging/ReleaseVerify.h"
#include "packaging/Sfv.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "release/FileIdDizGenerator.h"
#include "release/ReleaseFolder.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The bytes follow from size and seed alone, so each run packs the same volumes and each disk
// number gives different contents. The unsigned seed wraps on overflow, which is well defined.
std::string Pseudorandom(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // Takes bits 16 to 23 of each new state: seed 1 becomes 0x41C67EA6 and gives the byte 0xC6.
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

// The CRC-32 of a file as Python's zlib computes it; empty when there is no Python (Wine).
std::string PythonCrc32(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return {};
#else
    const std::string command =
        "python3 -c \"import sys, zlib; print('%08X' % zlib.crc32(open(sys.argv[1], "
        "'rb').read()))\" '" +
        path + "' 2>/dev/null";
    // Stays empty if the pipe cannot be opened or python3 prints nothing. The caller reads that as
    // "no Python" and skips its comparison.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[64];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
#endif
}

// Three volumes zipped as the outer build zips them, each with the NFO and its own
// file_id.diz, and the SFV from the CRCs taken while writing.
class ReleaseVerify : public testing::Test {
protected:
    // Leaves just rel01.zip to rel03.zip and rel.sfv in the folder. The loose files are deleted
    // once zipped, because a volume left beside the zips is itself reported as damage.
    void SetUp() override {
        rel = folder.Path();
        TReleaseDocument document;
        document.tags = {{"release-name", "Some.Game.Deluxe"}};
        // The stream is a temporary that closes at the end of the statement, so the zip writer
        // later finds the whole file on disk.
        std::ofstream(rel + "corvath98.nfo", std::ios::binary) << std::string(2000, '#') + "\r\n";
        TZipWriter writer;  // keeping the CRC of the zips' bytes, as the outer build's does
        writer.SetKeepOutputCrc(true);
        writer.SetRootDir(rel);
        writer.SetZipAction(zaReplace);
        std::vector<TSfvLine> sfv;
        // The disk number ties the names together: disk 2 puts game.a02 into rel02.zip, and its
        // file_id.diz says 2 of 3. The cases below rely on this pairing.
        for (int disk = 1; disk <= 3; ++disk) {
            const std::string volume = "game.a0" + std::to_string(disk);
            std::ofstream(rel + volume, std::ios::binary) << Pseudorandom(40000, disk);
            std::string diz;
            for (const std::string& line :
                 GenerateFileIdDizForDisk(document, {"[release-name       ] [disks]"}, disk, 3))
                diz += line + "\r\n";
            // Opening truncates the file, so the text of the disk before is replaced and each zip
            // gets its own.
            std::ofstream(rel + "file_id.diz", std::ios::binary) << diz;
            const std::string zip = "rel0" + std::to_string(disk) + ".zip";
            writer.SetZipName(rel + zip);
            writer.FilesList() = {volume, "corvath98.nfo", "file_id.diz"};
            // The three entries are the volume, the NFO and the file_id.diz. A failed assertion
            // here ends SetUp, and the test body is then not run.
            ASSERT_EQ(writer.ZipFiles(), 3);
            // Taken before the next round, since the same writer goes on to the next zip.
            sfv.push_back({zip, writer.OutputCrc()});
            files::DeleteFile(rel + volume);
        }
        files::DeleteFile(rel + "corvath98.nfo");
        files::DeleteFile(rel + "file_id.diz");
        // A fixed time keeps rel.sfv the same from run to run. The zeroed month means January, but
        // days count from 1, so the day must be set.
        std::tm written{};
        written.tm_year = 126;
        written.tm_mday = 1;
        // The line of rel03.zip comes out as the file's fifth, a number the case with an
        // unreadable SFV line expects.
        WriteSfv(rel + "rel.sfv", sfv, written);
    }

    // A copy of the release, to damage.
    std::string Copy() {
        // Each call adds a new folder, which lives until the fixture goes, so a path handed out
        // earlier stays valid.
        copies.emplace_back();
        // File by file: the MinGW library cannot copy a folder into an existing one.
        for (const auto& file : fs::directory_iterator(rel))
            fs::copy_file(file.path(), copies.back().Path() + file.path().filename().string());
        return copies.back().Path();
    }

    TempFolder folder;
    // Ends in a path delimiter, since file names are appended to it directly.
    std::string rel;
    // A list never moves its elements, so adding a copy leaves the earlier TempFolder objects
    // where they are.
    std::list<TempFolder> copies;
};

// The CRCs in the SFV come from the writer itself, so zlib gives a second opinion on them before
// the release is verified.
TEST_F(ReleaseVerify, PackedReleaseIsClean) {
    const std::string sfv = files::ReadFileBytes(rel + "rel.sfv");
    for (const std::string zip : {"rel01.zip", "rel02.zip", "rel03.zip"}) {
        const std::string python = PythonCrc32(rel + zip);
        // Without Python just this comparison falls away; the verification below still runs.
        if (python.empty()) continue;
        // Pins the exact form of an SFV line: name, one space, eight upper-case hex digits, CR LF.
        EXPECT_NE(sfv.find(zip + " " + python + "\r\n"), std::string::npos) << zip << "\n" << sfv;
    }
    // The number of threads must not change the result.
    for (unsigned threads : {0u, 1u, 3u})
        EXPECT_EQ(VerifyRelease(rel, threads), Lines{}) << threads;
}

// The byte in the middle of an entry's data.
std::uint64_t MiddleOfData(const std::string& zip, const std::string& entry) {
    // The reader is local and gone on return, before FlipByte opens the same zip for writing.
    TZipReader reader;
    reader.SetZipName(zip);
    reader.OpenArchive();
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const TZipHeaderInfo& e = reader.Entry(i);
        // The local header's offset plus its size is where the data begins; half the compressed
        // size further lies inside the data, clear of the headers.
        if (e.Filename() == entry) return e.RelativeOffset + e.LocalSize() + e.CompressedSize / 2;
    }
    // ADD_FAILURE does not return, so it may stand in a function with a result, where ASSERT_ and
    // FAIL may not. The 0 only satisfies the signature.
    ADD_FAILURE() << entry << " not in " << zip;
    return 0;
}

// Where an entry's local header begins.
std::uint64_t LocalHeader(const std::string& zip, const std::string& entry) {
    // The cases add the ZIP format's field offsets to the result: 8 for the method, 14 for the
    // CRC-32, 22 for the uncompressed size and 30 for the name.
    TZipReader reader;
    reader.SetZipName(zip);
    reader.OpenArchive();
    for (int i = 0; i < reader.EntryCount(); ++i)
        if (reader.Entry(i).Filename() == entry) return reader.Entry(i).RelativeOffset;
    ADD_FAILURE() << entry << " not in " << zip;
    return 0;
}

// XOR with 0x40 always changes the byte, and by a known amount: method 8 becomes 72, and the
// letter c (0x63) becomes # (0x23). The file keeps its length, so all other offsets still hold.
void FlipByte(const std::string& path, std::uint64_t offset) {
    // Opening for both reading and writing keeps the contents; writing alone would truncate the
    // file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    const char c = static_cast<char>(file.get() ^ 0x40);
    // Reading moved the position on by one, and a file stream needs a seek between a read and a
    // write.
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(c);
}

// Changes the first occurrence only. If the text is not there, the assertion leaves this helper
// with the file unchanged; the calling test goes on but is marked as failed.
void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = files::ReadFileBytes(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    files::WriteFileAtomically(path, text.replace(at, from.size(), to));
}

// Each case damages a fresh copy, so no damage adds to another. The lines found must match in
// number and order, which also shows that one damage is not reported twice.
TEST_F(ReleaseVerify, EachDamageGivesItsLine) {
    const std::string sfv = files::ReadFileBytes(rel + "rel.sfv");
    // "rel03.zip " is 10 characters long, and the 8 hex digits follow it.
    const std::string crc03 = sfv.substr(sfv.find("rel03.zip ") + 10, 8);
    // Always differs from the real CRC, even if that happened to be all zeros.
    const std::string otherCrc = crc03 == "00000000" ? "00000001" : "00000000";
    struct Case {
        const char* what;
        // A std::function because some of the lambdas capture the CRC strings read above.
        std::function<void(const std::string& dir)> damage;
        // Beginnings of the lines, so that parts which cannot be written down beforehand, such as
        // a computed CRC, may be left off.
        Lines expected;
    } cases[] = {
        {"a byte flipped in a volume's data",
         [](const std::string& dir) {
             // The flip also changes the CRC of the whole zip, yet only the line naming the
             // damaged entry is expected.
             FlipByte(dir + "rel02.zip", MiddleOfData(dir + "rel02.zip", "game.a02"));
         },
         {"rel02.zip: game.a02: CRC-32 is "}},
        {"a byte flipped in the deflated NFO",
         [](const std::string& dir) {
             // Expected only up to the entry's name, as a damaged deflate stream can fail in more
             // than one way.
             FlipByte(dir + "rel01.zip", MiddleOfData(dir + "rel01.zip", "corvath98.nfo"));
         },
         {"rel01.zip: corvath98.nfo: "}},
        {"a zip deleted",
         [](const std::string& dir) { files::DeleteFile(dir + "rel02.zip"); },
         {"rel02.zip: missing (listed in rel.sfv)"}},
        {"the last zip deleted",
         [](const std::string& dir) { files::DeleteFile(dir + "rel03.zip"); },
         {"rel03.zip: missing (listed in rel.sfv)"}},
        {"a zip renamed out of the series",
         [](const std::string& dir) { files::RenameFile(dir + "rel02.zip", dir + "old.zip"); },
         {"old.zip: is rel02.zip renamed: it has the CRC-32 rel.sfv lists for rel02.zip"}},
        {"an SFV line changed",
         [&](const std::string& dir) {
             // The line stays well formed, so it is the value that must be reported and not the
             // syntax.
             Replace(dir + "rel.sfv", "rel03.zip " + crc03, "rel03.zip " + otherCrc);
         },
         {"rel03.zip: CRC-32 is " + crc03 + ", rel.sfv lists " + otherCrc}},
        {"an SFV line that is no line",
         [&](const std::string& dir) { Replace(dir + "rel.sfv", crc03, "nothex!!"); },
         {"rel.sfv: line 5 is not a file name and a CRC-32", "rel03.zip: not listed in rel.sfv"}},
        {"another file the SFV lists, with another CRC",
         [](const std::string& dir) {
             std::ofstream(dir + "readme.txt", std::ios::binary) << "hello";
             // Appending keeps the lines of the zips, so readme.txt is the only mismatch.
             std::ofstream(dir + "rel.sfv", std::ios::binary | std::ios::app)
                 << "readme.txt 00000000\r\n";
         },
         {"readme.txt: CRC-32 is 3610A686, rel.sfv lists 00000000"}},
        {"a zip the SFV does not list",
         [](const std::string& dir) { fs::copy_file(dir + "rel01.zip", dir + "extra.zip"); },
         {"extra.zip: not listed in rel.sfv"}},
        {"without the SFV, a gap in the numbers",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             // Leaves 01 and 03, so the gap shows from the zip names themselves.
             files::DeleteFile(dir + "rel02.zip");
         },
         {"rel02.zip: missing from the series rel01.zip to rel03.zip"}},
        {"without the SFV, a zip renamed out of the series",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             // The new name has no number, so only the file_id.diz inside can tell which disk it
             // was.
             files::RenameFile(dir + "rel03.zip", dir + "rel.zip");
         },
         {"rel.zip: is rel03.zip renamed: its file_id.diz names disk 03"}},
        {"without the SFV, the last zip deleted: the file_id.diz files still count three",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             files::DeleteFile(dir + "rel03.zip");
         },
         {"rel03.zip: missing from the series rel01.zip to rel03.zip"}},
        {"without the SFV, an unrelated zip",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             // Its file_id.diz names disk 1 too, but rel01.zip is still there, so the copy must
             // not be taken for it under a new name.
             fs::copy_file(dir + "rel01.zip", dir + "other.zip");
         },
         {"other.zip: not part of the series rel01.zip to rel03.zip"}},
        {"volumes left beside the zips",
         [](const std::string& dir) {
             // Covers a first volume, a number as the whole extension and an upper-case name. The
             // expected order ignores case: plain byte order would put GAME.S01 first.
             std::ofstream(dir + "game.arj", std::ios::binary) << "volume";
             std::ofstream(dir + "game.100", std::ios::binary) << "volume";
             std::ofstream(dir + "GAME.S01", std::ios::binary) << "volume";
         },
         {"game.100: a volume that was not zipped", "game.arj: a volume that was not zipped",
          "GAME.S01: a volume that was not zipped"}},
        {"the temporary file of a zip left by a crash",
         [](const std::string& dir) {
             std::ofstream(dir + "rel02.zip.tmp.4242.1", std::ios::binary) << "PK";
         },
         {"rel02.zip.tmp.4242.1: the temporary file of a zip whose build did not end"}},
        {"the texts' folder of a killed build",
         [](const std::string& dir) {
             // The folder is empty, so its name alone has to bring the line.
             fs::create_directory(dir + ".veldrin-texts-a1b2c3");
             fs::create_directory(dir + "notes");  // another folder is the user's
         },
         {".veldrin-texts-a1b2c3: the texts of a build that did not end; delete the folder"}},
        // Without the SFV a zip is judged by its own records alone.
        {"a local header's CRC-32 differs from its central record's",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             FlipByte(dir + "rel02.zip", LocalHeader(dir + "rel02.zip", "game.a02") + 14);
         },
         {"rel02.zip: game.a02: its local header gives the CRC-32 "}},
        {"a local header's method differs",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             // Hits the low byte of the method field: 8 with 0x40 flipped is 72.
             FlipByte(dir + "rel01.zip", LocalHeader(dir + "rel01.zip", "corvath98.nfo") + 8);
         },
         {"rel01.zip: corvath98.nfo: its local header gives compression method 72, the central "
          "directory 8"}},
        {"a local header's name differs",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             // The name follows the 30 fixed bytes of the header, so its first letter changes from
             // c to #.
             FlipByte(dir + "rel01.zip", LocalHeader(dir + "rel01.zip", "corvath98.nfo") + 30);
         },
         {"rel01.zip: corvath98.nfo: its local header names it \"#orvath98.nfo\""}},
        {"a local header's size differs",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             // Where the field holds 40000 (0x9C40), the flip makes it 39936 (0x9C00).
             FlipByte(dir + "rel03.zip", LocalHeader(dir + "rel03.zip", "game.a03") + 22);
         },
         {"rel03.zip: game.a03: its local header gives "}},
        {"the end record counts one entry less than the directory holds",
         [](const std::string& dir) {
             files::DeleteFile(dir + "rel.sfv");
             // The end record is 22 bytes long when the zip has no comment, so it starts that far
             // from the end.
             const std::uint64_t end = fs::file_size(dir + "rel01.zip") - 22;
             std::string bytes = files::ReadFileBytes(dir + "rel01.zip");
             // Offsets 8 and 10 hold the entry count for this disk and in total. Both go from 3 to
             // 2, so they agree with each other and differ only from the directory.
             bytes[end + 8] = bytes[end + 10] = 2;
             files::WriteFileAtomically(dir + "rel01.zip", bytes);
         },
         {"rel01.zip: the end record counts 2 entries, the central directory holds 3"}},
        {"a zip cut short",
         [](const std::string& dir) {
             // Cuts into the 22 bytes of the end record. The SFV stays, yet a differing CRC must
             // not add a second line.
             fs::resize_file(dir + "rel01.zip", fs::file_size(dir + "rel01.zip") - 10);
         },
         {"rel01.zip: the end of central directory record is missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = Copy();
        c.damage(dir);
        const Lines found = VerifyRelease(dir);
        // Fatal, because the loop below indexes both lists by the same number; the cases after a
        // mismatch are then not run.
        ASSERT_EQ(found.size(), c.expected.size()) << testing::PrintToString(found);
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i].substr(0, c.expected[i].size()), c.expected[i]) << found[i];
    }
}

// An empty folder is a finding and gives a line, while a folder that does not exist is an error
// and throws.
TEST(ReleaseVerifyFolder, EmptyOrMissingFolder) {
    TempFolder folder;
    EXPECT_EQ(VerifyRelease(folder.Path()),
              Lines{folder.Path() + ": the folder holds no zip archive"});
    EXPECT_THROW(VerifyRelease(folder / "nosuch"), EInOutError);
}

// Against the program's folder, wherever the program was started.
TEST(ReleaseFolderRule, BaseAndTargetJoinedAndExpanded) {
    TempFolder elsewhere;
    // Makes the current folder differ from the program's, so a path expanded against the wrong one
    // would show. Declared after the temporary folder, it is destroyed first.
    InCurrentFolder inElsewhere(elsewhere.Path());
    const std::string here = files::ProgramHomeDir();
    const char sep = files::PathDelim;
    // Either slash is accepted at the end of the base or target, and the result has the platform's
    // own delimiter.
    EXPECT_EQ(ReleaseFolder("out/", "rel"), here + "out" + sep + "rel" + sep);
    EXPECT_EQ(ReleaseFolder("out\\", "rel\\"), here + "out" + sep + "rel" + sep);
    EXPECT_EQ(ReleaseFolder("out", "rel"), here + "outrel" + sep);  // nothing put between them
    // An absolute base is not put below the program's folder, and its ".." is resolved: a/../b
    // becomes b.
    EXPECT_EQ(ReleaseFolder(here + "a/../b/", ""), here + "b" + sep);
    // Two empty parts give an empty result, not the program's folder.
    EXPECT_EQ(ReleaseFolder("", ""), "");
}

}  // namespace
