// The existing-archive reader: archives of other tools loaded with their central records'
// values, damaged archives rebuilt from their local headers, comments read on demand.
#include <gtest/gtest.h>

#include <sstream>

#include "ZipTestSupport.h"
#include "platform/Exception.h"
#include "platform/UiSeams.h"
#include "zip/LittleEndian.h"
#include "zip/ZipReader.h"

using ziptest::FixtureEntry;
using ziptest::HexOf;
using ziptest::ScratchDir;

namespace {

// Python's zipfile as the reference reader: one line per entry, in local-header order.
const char* const DumpScript = R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in sorted(z.infolist(), key=lambda i: i.header_offset):
    raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
    y, mo, d, h, mi, s = i.date_time
    dos = ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s // 2)
    print(i.header_offset, i.CRC, i.compress_size, i.file_size, i.external_attr, i.internal_attr,
          i.flag_bits, i.compress_type, (i.create_system << 8) | i.create_version,
          (i.reserved << 8) | i.extract_version, dos, len(i.extra), len(i.comment),
          raw.hex(), i.comment.hex() or '-')
print('archive', z.comment.hex() or '-')
)";

// One line of the reference reader's output. The fields stand in the order in which the script
// prints them, since Dump extracts them by position. The numbers are 64 bits wide, so the record
// fields they are compared with, of 16 or 32 bits, are not cut down on the reference side.
struct Expected {
    std::uint64_t offset, crc, packed, size, external, internal, flags, method, madeBy, needed, dos,
        extra, comment;
    std::string nameHex, commentHex;
};

// Runs the reference reader; false when it fails.
bool Dump(const ScratchDir& dir, const std::string& archive, std::vector<Expected>& entries,
          std::string& commentHex) {
    // The script is written into the scratch folder and its output goes through a file, because
    // Run is used here for success or failure alone and the text has to be read back afterwards.
    ziptest::WriteAll(dir.Path("dump.py"), DumpScript);
    const std::string out = dir.Path("dump.txt");
    if (!ziptest::Run("python3 " + ziptest::Quote(dir.Path("dump.py")) + " " +
                      ziptest::Quote(archive) + " > " + ziptest::Quote(out)))
        return false;
    std::istringstream lines(ziptest::ReadAll(out));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        // The script prints the archive's own comment as its last line. The first extraction takes
        // the word "archive" and the second overwrites it with the hex digits, or with "-" for an
        // empty comment.
        if (line.rfind("archive ", 0) == 0) {
            words >> commentHex >> commentHex;
            continue;
        }
        Expected e;
        // Extraction splits at white space, so an empty field would vanish and leave the next
        // variable unfilled. That is why the script prints "-" for an empty comment; callers must
        // turn it back into an empty string before comparing.
        words >> e.offset >> e.crc >> e.packed >> e.size >> e.external >> e.internal >> e.flags >>
            e.method >> e.madeBy >> e.needed >> e.dos >> e.extra >> e.comment >> e.nameHex >>
            e.commentHex;
        entries.push_back(e);
    }
    return true;
}

// Compares each loaded entry with the reference by index. This works because the script sorts by
// header offset and a reader that has not been sorted lists its entries in the same order. It has
// to run before any entry comment is read, since it also checks that the comments are not loaded
// yet.
void ExpectLoadedAsReference(TZipReader& reader, const std::vector<Expected>& expected,
                             const std::string& what) {
    // The counts must agree before the loop, which uses the reader's count to index the reference
    // list. A failed ASSERT returns from this helper, not from the test that called it.
    ASSERT_EQ(reader.EntryCount(), static_cast<int>(expected.size())) << what;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const TZipHeaderInfo& e = reader.Entry(i);
        const Expected& x = expected[static_cast<std::size_t>(i)];
        SCOPED_TRACE(what + ", entry " + std::to_string(i) + " " + e.FullName());
        EXPECT_EQ(e.RelativeOffset, x.offset);
        EXPECT_EQ(e.Crc32, x.crc);
        EXPECT_EQ(e.CompressedSize, x.packed);
        EXPECT_EQ(e.UncompressedSize, x.size);
        EXPECT_EQ(e.ExternalAttributes, x.external);
        EXPECT_EQ(e.InternalAttributes, x.internal);
        EXPECT_EQ(e.GeneralPurposeFlags, x.flags);
        EXPECT_EQ(e.CompressionMethod, x.method);
        EXPECT_EQ(e.VersionMadeBy, x.madeBy);
        EXPECT_EQ(e.VersionNeeded, x.needed);
        EXPECT_EQ(e.LastModDateTime, x.dos);
        EXPECT_EQ(e.ExtraFieldLength, x.extra);
        EXPECT_EQ(e.FileCommentLength, x.comment);
        EXPECT_FALSE(e.FileComment().has_value());    // not loaded yet
        EXPECT_EQ(HexOf(e.StoredName()), x.nameHex);  // written back byte for byte
        // Two hex digits stand for one byte, so 20 digits mean a stored name of 10 bytes. The
        // length is that of the bytes in the archive, not of the decoded name.
        EXPECT_EQ(e.FilenameLength, x.nameHex.size() / 2);
    }
}

// One way to make an archive with an installed tool. `tool` is what HaveTool looks for before
// `command` is run, and `shows` is a plain function pointer, so its lambdas cannot capture
// anything.
struct ToolFixture {
    const char* what;
    const char* tool;
    std::string command;  // run in the source folder; writes ../made.zip
    // What makes the fixture worth having, checked so that it cannot quietly go missing.
    bool (*shows)(const Expected&);
};

// The sources differ in how they pack: short text, 5,000 pseudorandom bytes that hardly shrink, a
// file without data, and 2,000 equal letters that shrink to very little. The subfolder puts a
// separator into one stored name.
void MakeSourceTree(const ScratchDir& dir) {
    dir.Write("src/readme.txt", "Some text\r\nover two lines\r\n");
    dir.Write("src/data.bin", ziptest::Pseudorandom(5000, 3));
    dir.Write("src/empty.txt", "");
    dir.Write("src/sub/inner.txt", std::string(2000, 'a'));
}

}  // namespace

// Each tool's archive is read twice, by Python's zipfile and by TZipReader, and the two results
// must agree field by field. Comparing with a second reader avoids fixed expectations, which would
// break with another version of a tool.
TEST(ZipReader, LoadsArchivesOfOtherToolsWithTheirCentralValues) {
    if (!ziptest::HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed (reference reader)";
    const std::string python = R"(python3 -c "
import zipfile
with zipfile.ZipFile('../made.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.write('readme.txt'); z.write('data.bin'); z.write('sub/inner.txt')
    z.writestr(zipfile.ZipInfo('caf\u00e9 \u65e5\u672c.txt'), b'utf-8 name')
    z.getinfo('readme.txt').comment = b'ten bytes!'
    z.comment = b'archive comment'
")";
    // The predicates look for an extra field, flag bit 3 (a data descriptor follows the data),
    // method 8 (deflate) and flag bit 11 (the name is UTF-8). One matching entry in the archive is
    // enough.
    const ToolFixture fixtures[] = {
        {"Info-ZIP zip with extra fields", "zip", "zip -q -r ../made.zip .",
         [](const Expected& e) { return e.extra > 0; }},
        {"Info-ZIP zip with data descriptors", "zip", "zip -q -r -fd ../made.zip .",
         [](const Expected& e) { return (e.flags & 8) != 0; }},
        {"7-Zip", "7z", "7z a -tzip ../made.zip readme.txt data.bin empty.txt sub",
         [](const Expected& e) { return e.method == 8; }},
        {"Python zipfile with comments and a UTF-8 name", "python3", python,
         [](const Expected& e) { return (e.flags & 0x800) != 0; }},
    };
    // Counts the fixtures that ran. A missing tool leaves out its own fixture, and the test is
    // reported as skipped when not one of them could run, so that an empty loop does not look like
    // a pass.
    int ran = 0;
    for (const ToolFixture& f : fixtures) {
        if (!ziptest::HaveTool(f.tool)) {
            std::cout << "skipping " << f.what << ": " << f.tool << " is not installed\n";
            continue;
        }
        ScratchDir dir;
        MakeSourceTree(dir);
        // The command runs inside src, so "../made.zip" lands in the scratch folder itself. There
        // it cannot become an entry of the archive while "zip -r" walks the source tree.
        ASSERT_TRUE(ziptest::Run("cd " + ziptest::Quote(dir.Path("src")) + " && " + f.command))
            << f.what;
        const std::string archive = dir.Path("made.zip");
        std::vector<Expected> expected;
        std::string archiveComment;
        ASSERT_TRUE(Dump(dir, archive, expected, archiveComment)) << f.what;
        ASSERT_GE(expected.size(), 3u) << f.what;
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), f.shows)) << f.what;

        TZipReader reader;
        reader.SetZipName(archive);
        reader.OpenArchive();
        // The entries must come from the central directory. If the reader fell back on the scan of
        // local headers, many values could still match, and this flag tells the two paths apart.
        EXPECT_FALSE(reader.ScannedLocalHeaders()) << f.what;
        ExpectLoadedAsReference(reader, expected, f.what);
        EXPECT_EQ(HexOf(reader.ReadArchiveComment()), archiveComment == "-" ? "" : archiveComment)
            << f.what;
        // Comments are read after the field comparison, which expects them unloaded. An entry
        // without one must give an empty string, which the reference shows as "-".
        for (int i = 0; i < reader.EntryCount(); ++i) {
            const std::string& x = expected[static_cast<std::size_t>(i)].commentHex;
            EXPECT_EQ(HexOf(reader.ReadEntryComment(i)), x == "-" ? "" : x) << f.what;
        }
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "none of zip, 7z or python3 is installed";
}

// In a streamed entry the CRC and sizes follow the data in a descriptor, as they were not known
// when the header was written. With the central directory gone, the scan has to find the end of
// such data by itself.
TEST(ZipReader, ScanFindsTheDataDescriptorsOfStreamedEntries) {
    if (!ziptest::HaveTool("zip") || !ziptest::HaveTool("python3"))
        GTEST_SKIP() << "needs Info-ZIP zip and python3";
    ScratchDir dir;
    MakeSourceTree(dir);
    ASSERT_TRUE(
        ziptest::Run("cd " + ziptest::Quote(dir.Path("src")) + " && zip -q -r -fd ../made.zip ."));
    const std::string archive = dir.Path("made.zip");
    std::vector<Expected> expected;
    std::string comment;
    ASSERT_TRUE(Dump(dir, archive, expected, comment));
    // Only the local headers and data are left; their sizes are 0 but for the descriptors.
    std::string bytes = ziptest::ReadAll(archive);
    // An end record without a comment is the last 22 bytes of the file, and the offset of the
    // central directory lies at byte 16 in it, so 22 - 16 = 6 bytes before the end. With an
    // archive comment this position would be wrong.
    const std::uint32_t centralStart =
        le::Get32(reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size() - 6);
    bytes.resize(centralStart);
    ziptest::WriteAll(archive, bytes);

    TZipReader reader;
    // In this mode OpenArchive rebuilds the entries from the local headers instead of raising
    // EIncompleteZip for the lost end record.
    reader.SetIncompleteZipMode(izAssumeBad);
    reader.SetZipName(archive);
    reader.OpenArchive();
    // The reference values were taken while the archive was still whole, so they hold the CRC and
    // sizes that the scan must now recover from the descriptors.
    ASSERT_EQ(reader.EntryCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const TZipHeaderInfo& e = reader.Entry(i);
        const Expected& x = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.RelativeOffset, x.offset) << i;
        EXPECT_EQ(e.Crc32, x.crc) << i;
        EXPECT_EQ(e.CompressedSize, x.packed) << i;
        EXPECT_EQ(e.UncompressedSize, x.size) << i;
    }
}

TEST(ZipReader, CommentsAreReadOnDemandAndOnlyOnce) {
    ScratchDir dir;
    const std::string archive = dir.Path("c.zip");
    ziptest::BuildStoredArchive(archive, {{"a.txt", "alpha", "ten bytes!"}, {"b.txt", "beta", ""}},
                                "the archive");
    TZipReader reader;
    reader.SetZipName(archive);
    reader.OpenArchive();
    // Closing keeps the loaded entries but gives up the file. The first comment read below must
    // therefore open the archive again by its name.
    reader.CloseArchive();
    ASSERT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(reader.Entry(0).FileCommentLength, 10);
    EXPECT_FALSE(reader.Entry(0).FileComment().has_value());
    EXPECT_FALSE(reader.EndCentral().ZipComment().has_value());

    EXPECT_EQ(reader.ReadEntryComment(0), "ten bytes!");
    EXPECT_EQ(reader.Entry(0).FileComment().value_or(""), "ten bytes!");
    EXPECT_EQ(reader.ReadArchiveComment(), "the archive");
    // Once loaded, the comments no longer need the file.
    std::filesystem::remove(archive);
    EXPECT_EQ(reader.ReadEntryComment(0), "ten bytes!");
    // This comment was not asked for while the file existed. Its length in the central record is
    // 0, so the answer is an empty string without any access to the file.
    EXPECT_EQ(reader.ReadEntryComment(1), "");
    EXPECT_EQ(reader.ReadArchiveComment(), "the archive");
}

namespace {

// Makes `count` entries of 300 bytes, the index being the seed of the data. Two digits keep each
// name at 11 bytes for up to 100 entries, and the cut-off test relies on that length when it works
// out the size of a central record.
std::vector<FixtureEntry> ManyEntries(int count) {
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file-%02d.txt", i);
        entries.push_back({name, ziptest::Pseudorandom(300, static_cast<unsigned>(i)), ""});
    }
    return entries;
}

// Joins the full names in the order the reader currently shows them, so one string comparison
// covers the count, the names and the sort order. No entries give an empty string.
std::string Names(const TZipReader& reader) {
    std::string names;
    for (int i = 0; i < reader.EntryCount(); ++i)
        names += (i ? " " : "") + reader.Entry(i).FullName();
    return names;
}

}  // namespace

TEST(ZipReader, ArchiveCutOffAtTheEnd) {
    ScratchDir dir;
    const std::string archive = dir.Path("cut.zip");
    std::vector<std::uint32_t> centralOffsets;
    const auto entries = ManyEntries(30);
    ziptest::BuildStoredArchive(archive, entries, {}, &centralOffsets);
    std::string bytes = ziptest::ReadAll(archive);
    // A central record takes 46 + 11 = 57 bytes here, 30 of them 1,710. Of the 1,000 bytes cut, 22
    // are the end record and 978 belong to the directory. This leaves 732 bytes: 12 whole records
    // and a part of the thirteenth.
    bytes.resize(bytes.size() - 1000);  // the end record and most of the central directory
    // The cut must fall behind the start of the central directory. Otherwise local headers or data
    // would be lost too, and the 30 entries expected below could not be rebuilt.
    ASSERT_GT(bytes.size(), centralOffsets.front());
    ziptest::WriteAll(archive, bytes);

    TZipReader multi;
    multi.SetZipName(archive);
    // Without a handler the mode stays as it was, and the missing end record is an error. The try
    // block is used rather than EXPECT_THROW because the text of the message is checked as well.
    try {
        multi.OpenArchive();
        ADD_FAILURE() << "no EIncompleteZip";
    } catch (const EIncompleteZip& e) {
        EXPECT_STREQ(e.what(), "Incomplete Zip File");
    }
    EXPECT_EQ(multi.EntryCount(), 0);

    // The handler may change the mode; a rebuilt directory follows.
    TZipReader handled;
    int raised = 0;
    // The handler gets the mode by reference. Its change decides how this OpenArchive goes on and
    // stays set in the reader afterwards, which the check of IncompleteZipMode shows.
    handled.OnInCompleteZip = [&](TZipReader&, TIncompleteZipMode& mode) {
        ++raised;
        mode = izAssumeBad;
    };
    handled.SetZipName(archive);
    handled.OpenArchive();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(handled.IncompleteZipMode(), izAssumeBad);
    ASSERT_EQ(handled.EntryCount(), 30);
    EXPECT_TRUE(handled.ScannedLocalHeaders());
    for (int i = 0; i < 30; ++i) {
        const TZipHeaderInfo& e = handled.Entry(i);
        EXPECT_EQ(e.Filename(), entries[static_cast<std::size_t>(i)].name);
        EXPECT_EQ(e.UncompressedSize, 300u);
        // The central records still complete in the file add their central-only values.
        const bool centralSurvives =
            centralOffsets[static_cast<std::size_t>(i)] + 46 + 11 <= bytes.size();
        // A local header holds neither of these two values. For the first 12 entries they come
        // from the surviving central records; the other 18 keep 0, as the record that was cut in
        // two must not be used.
        EXPECT_EQ(e.VersionMadeBy, centralSurvives ? 20 : 0) << i;
        EXPECT_EQ(e.ExternalAttributes, centralSurvives ? 0x20u : 0u) << i;
    }
}

// Each case is a variation of one small archive with three entries, made by patching single fields
// of its end record or by moving whole records. The table says whether the directory is still
// used, the local headers are scanned, or opening fails.
TEST(ZipReader, DamagedDirectories) {
    ScratchDir dir;
    const std::string intactPath = dir.Path("intact.zip");
    const std::vector<FixtureEntry> three = {
        {"one.txt", "1111", ""}, {"d/two.txt", "22", ""}, {"three", "3", ""}};
    std::vector<std::uint32_t> central;
    ziptest::BuildStoredArchive(intactPath, three, {}, &central);
    const std::string intact = ziptest::ReadAll(intactPath);
    // The archive is built without a comment, so its end record is exactly the last 22 bytes. The
    // patches below use offsets in that record: 4 disk number, 8 and 10 entry counts, 12 directory
    // size, 16 directory offset, 20 comment length.
    const std::size_t endAt = intact.size() - 22;
    const std::string sep(1, files::PathDelim);
    const std::string allThree = "one.txt d" + sep + "two.txt three";

    struct Case {
        const char* what;
        std::string bytes;
        TIncompleteZipMode mode;
        std::string names;  // expected entries; "!" + message prefix for an error
        bool scanned;
        std::uint32_t shift;  // where the first local header lies
        bool centralValues;   // the central records could be matched with the entries
        bool countDisagrees = false;
    };
    std::string wrongOffset = intact, moreClaimed = intact, multiDisk = intact, twice;
    ziptest::Patch32(wrongOffset, endAt + 16, central.front() + 1);
    // Both counts are patched, the one for this disk and the total. If they differed from each
    // other, the case would be about an archive in several parts rather than a wrong count.
    ziptest::Patch16(moreClaimed, endAt + 8, 7);
    ziptest::Patch16(moreClaimed, endAt + 10, 7);
    ziptest::Patch16(multiDisk, endAt + 4, 1);
    // The first central record once more in place of the second.
    twice = intact.substr(0, central[1]) + intact.substr(central[0], central[1] - central[0]) +
            intact.substr(central[2]);
    // Cut out of the intact archive, this record still counts three entries and points to a
    // directory that is not there. The four patches below set the counts, size and offset to zero
    // and so turn it into the record of an empty archive.
    const std::string emptyArchive = intact.substr(endAt, 22);
    std::string emptyRecord = emptyArchive;
    ziptest::Patch16(emptyRecord, 8, 0);
    ziptest::Patch16(emptyRecord, 10, 0);
    ziptest::Patch32(emptyRecord, 12, 0);
    ziptest::Patch32(emptyRecord, 16, 0);
    // The length field has 16 bits, so 65,535 is the longest comment. The end record then starts
    // 65,557 bytes before the end of the file, which is the farthest the search has to look.
    std::string longComment = intact;
    ziptest::Patch16(longComment, endAt + 20, 65535);
    longComment += std::string(65535, 'c');
    // Counted as 1 of 3: all three are read, over the directory's size.
    std::string fewerCounted = intact;
    ziptest::Patch16(fewerCounted, endAt + 8, 1);
    ziptest::Patch16(fewerCounted, endAt + 10, 1);

    // The last central record's comment ends in the 20 bytes of a ZIP64 end locator ("PK\6\7",
    // the disk of the ZIP64 end record, its offset and the number of disks), after `front`.
    // `offset` counts from the start of the comment.
    const auto lastCommentEndsInLocator = [&](const std::string& front, std::int64_t offset,
                                              std::uint32_t disks) {
        std::vector<FixtureEntry> entries = three;
        // The 20 dashes hold the place of the locator. The archive is built with them so that the
        // length fields come out right, and the locator is then written over them without moving
        // anything.
        entries.back().comment = front + std::string(20, '-');
        const std::string path = dir.Path("locator.zip");
        ziptest::BuildStoredArchive(path, entries);
        std::string bytes = ziptest::ReadAll(path);
        // Counted from the end: 22 bytes of end record, before them the 20 bytes of the locator.
        // The comment begins front.size() bytes earlier, so `offset` 0 points to the first byte of
        // `front`.
        const std::size_t locator = bytes.size() - 22 - 20;
        const std::int64_t comment = static_cast<std::int64_t>(locator - front.size());
        bytes.replace(locator, 4, "PK\x06\x07");
        ziptest::Patch32(bytes, locator + 4, 0);
        // The offset has 64 bits, of which this patch writes the lower half and the next one sets
        // the upper half to 0. The sum is formed with signed numbers so that `offset` may be
        // negative, as in the case with the stub.
        ziptest::Patch32(bytes, locator + 8, static_cast<std::uint32_t>(comment + offset));
        ziptest::Patch32(bytes, locator + 12, 0);
        ziptest::Patch32(bytes, locator + 16, disks);
        return bytes;
    };
    // 4 + 52 = 56 bytes is the size of a ZIP64 end record without an extensible part. Placed right
    // before the locator, it can be found even when the offset is wrong; with "extended" appended
    // it can be found by the offset alone.
    const std::string zip64Record = std::string("PK\x06\x06", 4) + std::string(52, '.');
    // An offset of 2^64 - 2, which no sum with the record's length may wrap round.
    std::string farPast = lastCommentEndsInLocator(zip64Record, 0, 1);
    // Locator bytes 8 to 15 lie 12 bytes before its end, so they are patched from there in two
    // halves. Adding the record's 56 bytes to 2^64 - 2 in 64 bits would give 54, which looks like
    // a position inside the file.
    ziptest::Patch32(farPast, farPast.size() - 22 - 12, 0xFFFFFFFE);
    ziptest::Patch32(farPast, farPast.size() - 22 - 8, 0xFFFFFFFF);
    const std::string zip64Refused = "!\"" + dir.Path("damaged.zip") + "\" uses ZIP64";

    // ZIP64 and multi-disk archives are tried with izAssumeBad on purpose: even the mode that
    // rebuilds damaged archives must refuse them and not list whatever a scan would find. An end
    // record without entries leads to a scan in the other mode too.
    const Case cases[] = {
        {"intact", intact, izAssumeMulti, allThree, false, 0, true},
        // Bytes that only look like a ZIP64 end locator are read past: no disks, or no ZIP64
        // end record where the offset points, also an offset far past the end.
        {"locator with no disks", lastCommentEndsInLocator(zip64Record, 0, 0), izAssumeMulti,
         allThree, false, 0, true},
        {"locator pointing at no ZIP64 record", lastCommentEndsInLocator(zip64Record, 1, 1),
         izAssumeMulti, allThree, false, 0, true},
        {"locator pointing past the end", farPast, izAssumeMulti, allThree, false, 0, true},
        {"ZIP64 record where the locator points",
         lastCommentEndsInLocator(zip64Record + "extended", 0, 1), izAssumeBad, zip64Refused, false,
         0, false},
        // An offset 100 bytes short, as a stub put in front leaves it: the record is found
        // right before the locator.
        {"ZIP64 record behind a stub", lastCommentEndsInLocator(zip64Record, -100, 1), izAssumeBad,
         zip64Refused, false, 0, false},
        {"central offset off by one", wrongOffset, izAssumeMulti, allThree, true, 0, true},
        // The central records name offsets without the stub: the directory is found where it
        // ends, before the end record, and the offsets are shifted by the stub's length.
        {"a stub before the archive", std::string(100, 'x') + intact, izAssumeMulti, allThree,
         false, 100, true},
        {"more entries claimed than present", moreClaimed, izAssumeMulti, allThree, false, 0, true,
         true},
        {"fewer entries counted than present", fewerCounted, izAssumeMulti, allThree, false, 0,
         true, true},
        {"two central records for one offset", twice, izAssumeMulti, "!Duplicate Object index",
         false, 0, false},
        {"end record alone (no entries)", emptyRecord, izAssumeMulti, "", true, 0, false},
        {"comment of 65,535 bytes, multi", longComment, izAssumeMulti, allThree, false, 0, true},
        {"comment of 65,535 bytes, bad", longComment, izAssumeBad, allThree, false, 0, true},
        {"empty file, multi", "", izAssumeMulti,
         "!Incomplete Zip File: \"" + dir.Path("damaged.zip") + "\" is an empty file", false, 0,
         false},
        {"empty file, bad", "", izAssumeBad, "", true, 0, false},
        {"no zip at all, bad", std::string(5000, 'P'), izAssumeBad, "", true, 0, false},
        {"spread over disks", multiDisk, izAssumeBad,
         "!\"" + dir.Path("damaged.zip") + "\" is one part", false, 0, false},
    };
    for (const Case& k : cases) {
        const std::string path = dir.Path("damaged.zip");
        ziptest::WriteAll(path, k.bytes);
        // A new reader for each case, since the cases share one path and a reader keeps its
        // directory as long as it takes the file for unchanged.
        TZipReader reader;
        reader.SetIncompleteZipMode(k.mode);
        reader.SetZipName(path);
        if (k.names.rfind('!', 0) == 0) {
            try {
                reader.OpenArchive();
                ADD_FAILURE() << k.what << ": no error";
            } catch (const Exception& e) {
                // Only the beginning of the message is compared, because some messages go on after
                // the part given in the table. rfind with position 0 gives 0 exactly when the text
                // starts with it.
                EXPECT_EQ(std::string(e.what()).rfind(k.names.substr(1), 0), 0u)
                    << k.what << ": " << e.what();
            }
            EXPECT_EQ(reader.EntryCount(), 0) << k.what;
            continue;
        }
        reader.OpenArchive();
        EXPECT_EQ(Names(reader), k.names) << k.what;
        EXPECT_EQ(reader.ScannedLocalHeaders(), k.scanned) << k.what;
        EXPECT_EQ(reader.CountDisagrees(), k.countDisagrees) << k.what;
        // The checks below use entries 0 and 2, so they need the three entries that the cases with
        // a non-empty list of names have.
        if (reader.EntryCount() == 0) continue;
        EXPECT_EQ(reader.Entry(0).RelativeOffset, k.shift) << k.what;
        // Central-only values arrive also when the entries were found by the scan.
        EXPECT_EQ(reader.Entry(2).VersionMadeBy, k.centralValues ? 20 : 0) << k.what;
        // The last entry holds the single byte "3" and is stored without compression, so its
        // packed size is 1 whether it was loaded from the directory or found by the scan.
        EXPECT_EQ(reader.Entry(2).CompressedSize, 1u) << k.what;
    }
}

namespace {
// CountPump is a plain function and cannot carry state, so the counter lives outside it. The test
// sets it back to 0 before each round.
int pumped = 0;
void CountPump() { ++pumped; }
}  // namespace

TEST(ZipReader, ScanLetsTheApplicationHandleMessages) {
    ScratchDir dir;
    const std::string path = dir.Path("garbage.zip");
    // The 30,000 bytes contain 10,240 twice, with 9,520 left over, hence two calls. If the 5,000
    // bytes of "P" were counted too, the 35,000 bytes would give a third call, so the expected 2
    // also shows that they are not.
    ziptest::WriteAll(path, std::string(30000, 'x') + std::string(5000, 'P'));
    ui::SetProcessMessages(CountPump);
    for (bool process : {true, false}) {
        pumped = 0;
        TZipReader reader;
        reader.SetIncompleteZipMode(izAssumeBad);
        reader.SetDoProcessMessages(process);
        reader.SetZipName(path);
        reader.OpenArchive();
        EXPECT_EQ(reader.EntryCount(), 0);
        EXPECT_EQ(pumped, process ? 2 : 0);  // after every 10,240 bytes that are not a "P"
    }
    // The hook is shared by the whole process. Left in place, it would go on counting in whatever
    // test runs next.
    ui::SetProcessMessages(nullptr);
}

TEST(ZipReader, DirectoryIsReusedWhileTheFileIsUnchanged) {
    ScratchDir dir;
    const std::string archive = dir.Path("a.zip");
    ziptest::BuildStoredArchive(archive, {{"x.txt", "x", ""}, {"y.txt", "y", ""}});
    TZipReader reader;
    reader.SetZipName(archive);
    reader.OpenArchive();
    // The address of the first entry serves as a mark. If the second OpenArchive read the
    // directory again, it would create new entries, while an equal address shows that the old ones
    // were kept.
    const TZipHeaderInfo* first = &reader.Entry(0);
    reader.OpenArchive();
    EXPECT_EQ(&reader.Entry(0), first);

    // Same name in other letter case: nothing forgotten; another name: all forgotten.
    std::string otherCase = archive;
    // The last five characters are "a.zip", the file name, so the folder keeps its letter case.
    // The archive is not opened under this name, so the check also holds where letter case tells
    // files apart.
    otherCase.replace(otherCase.size() - 5, 5, "A.ZIP");
    reader.SetZipName(otherCase);
    EXPECT_EQ(reader.EntryCount(), 2);
    reader.SetZipName(archive);

    // The file must be closed before it is written anew. The third entry makes the new archive
    // differ from the loaded one, and the next OpenArchive has to notice this although the name is
    // the same.
    reader.CloseArchive();
    ziptest::BuildStoredArchive(archive,
                                {{"x.txt", "x", ""}, {"y.txt", "y", ""}, {"z.txt", "z", ""}});
    reader.OpenArchive();
    EXPECT_EQ(reader.EntryCount(), 3);

    // Another name empties the list at once, before any attempt to open. That file does not exist,
    // so OpenArchive raises EFOpenError instead of giving an empty archive.
    reader.SetZipName(dir.Path("other.zip"));
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_THROW(reader.OpenArchive(), EFOpenError);

    reader.SetZipName(archive);
    reader.OpenArchive();
    // Unlike CloseArchive, which keeps the name and the entries, this forgets both.
    reader.ResetArchiveState();
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_EQ(reader.ZipName(), "");
}

// Where letter case tells two files apart, a name in other case is another archive: it is the
// one read, even while the first stays open (KeepZipOpen), and the name is the one given.
TEST(ZipReader, NameInOtherCaseOnACaseSensitiveFileSystem) {
    ScratchDir dir;
    const std::string lower = dir.Path("a.zip"), upper = dir.Path("A.zip");
    ziptest::BuildStoredArchive(lower, {{"x.txt", "x", ""}});
    // At this point just the lower-case file was created. If the upper-case name exists as well,
    // both names mean the same file and the test has no subject.
    if (files::FileExists(upper)) GTEST_SKIP() << "the file system ignores letter case";
    ziptest::BuildStoredArchive(upper, {{"x.txt", "x", ""}, {"y.txt", "y", ""}});
    TZipReader reader;
    reader.SetKeepZipOpen(true);
    reader.SetZipName(lower);
    reader.OpenArchive();
    ASSERT_EQ(reader.EntryCount(), 1);

    reader.SetZipName(upper);
    EXPECT_EQ(reader.ZipName(), upper);
    reader.OpenArchive();
    // The two files differ in their number of entries, so the 2 proves that the second one was
    // read and not the first, which the reader had been told to keep open.
    EXPECT_EQ(reader.EntryCount(), 2);
}

TEST(ZipReader, SortedViewAndIndexes) {
    ScratchDir dir;
    const std::string archive = dir.Path("s.zip");
    // Stored in the order b, C, a with 2, 1 and 3 bytes. Sorting by name ignores letter case, or
    // "C" would come first. By uncompressed size the largest comes first, which gives a, b, C
    // again.
    ziptest::BuildStoredArchive(archive,
                                {{"b.txt", "bb", ""}, {"C.txt", "c", ""}, {"a.txt", "aaa", ""}});
    TZipReader reader;
    reader.SetZipName(archive);
    reader.OpenArchive();
    EXPECT_EQ(Names(reader), "b.txt C.txt a.txt");
    reader.ApplySortMode(ByName);
    EXPECT_EQ(reader.SortMode(), ByName);
    EXPECT_EQ(Names(reader), "a.txt b.txt C.txt");
    reader.ApplySortMode(ByUnCompressedSize);
    EXPECT_EQ(Names(reader), "a.txt b.txt C.txt");
    // ByNone sorts by the offset of the local header, so the order of the archive comes back
    // without reading it again.
    reader.ApplySortMode(ByNone);
    EXPECT_EQ(Names(reader), "b.txt C.txt a.txt");

    try {
        reader.Entry(3);
        ADD_FAILURE() << "no EListError";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Index 3 is out of range");
    }
    EXPECT_THROW(reader.ReadEntryComment(-1), EListError);

    const auto d = std::chrono::floor<std::chrono::days>(reader.EntryDateTime(0));
    EXPECT_EQ(std::chrono::year_month_day(d), std::chrono::year{2021} / 6 / 15);
    // Entry gives a reference into the list, so the change reaches the reader. A value of 0 has
    // month 0 and day 0, which is no date. The minute of tolerance allows for the coarse
    // resolution of such times.
    reader.Entry(0).LastModDateTime = 0;  // invalid: the current date-time instead
    EXPECT_GE(reader.EntryDateTime(0), NowDateTime() - std::chrono::minutes(1));
}

// The two folders follow opposite rules: the root folder ends in a separator and the destination
// does not. An empty root stays empty, as a separator added to it would mean the root of the
// drive.
TEST(ZipReader, FolderSettingsAreNormalised) {
    const std::string sep(1, files::PathDelim);
    TZipReader reader;
    reader.SetRootDir("rel");
    EXPECT_EQ(reader.RootDir(), "rel" + sep);
    reader.SetRootDir("rel" + sep);
    EXPECT_EQ(reader.RootDir(), "rel" + sep);
    reader.SetRootDir("");
    EXPECT_EQ(reader.RootDir(), "");
    reader.SetDestDir("rel" + sep);
    EXPECT_EQ(reader.DestDir(), "rel");
    reader.SetDestDir("rel");
    EXPECT_EQ(reader.DestDir(), "rel");
    reader.SetDestDir(sep);
    EXPECT_EQ(reader.DestDir(), "");
}
