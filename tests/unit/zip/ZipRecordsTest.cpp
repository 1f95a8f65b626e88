// The byte layout of the three records, the stored-name conversion, the end-record search and
// the sorted entry list.
#include <gtest/gtest.h>
#include <zlib.h>

#include "ZipTestSupport.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "zip/EntryName.h"
#include "zip/ZipRecords.h"

using ziptest::MemoryStream;

namespace {

const std::string Sep(1, files::PathDelim);

// The numbers have differing bytes, so a wrong byte order or two swapped fields would show in the
// written record: the CRC 0xA1B2C3D4 must appear as D4 C3 B2 A1. The stored name is
// "sub/name.txt", 12 bytes, a length that many checks below count on.
TZipHeaderInfo SampleEntry() {
    TZipHeaderInfo e;
    e.VersionMadeBy = 0x031E;
    e.VersionNeeded = 0x0014;
    e.GeneralPurposeFlags = 0x0002;
    e.CompressionMethod = 8;
    e.LastModDateTime = 0x52CF6345;
    e.Crc32 = 0xA1B2C3D4;
    e.CompressedSize = 0x00012345;
    e.UncompressedSize = 0x00054321;
    e.DiskNumberStart = 0;
    e.InternalAttributes = 1;
    e.ExternalAttributes = 0x81A40020;
    e.SetDirectory("sub" + Sep);
    e.SetFilename("name.txt");
    return e;
}

// Takes numbers rather than a literal because the records are full of zero bytes, at which a
// string built from a literal would end. The cast brings values above 127 into a char.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

}  // namespace

TEST(ZipRecords, LocalHeaderHasTheDocumentedLayoutAndReadsBack) {
    MemoryStream stream;
    // Three bytes come first so that the recorded offset is 3. An offset of 0 could not be told
    // from a field that was not set.
    stream.Write("xyz", 3);  // the header records where it starts
    TZipHeaderInfo e = SampleEntry();
    e.SaveLocalToStream(stream);
    EXPECT_EQ(e.RelativeOffset, 3u);
    // The fixed part has 30 bytes: signature, version needed, flags, method, time and date, CRC,
    // the two sizes and the lengths of name and extra field, each with the low byte first. The 12
    // near its end is the name's length.
    const std::string expected = Bytes({'P',  'K',  3,    4,    0x14, 0,    0x02, 0,    8,    0,
                                        0x45, 0x63, 0xCF, 0x52, 0xD4, 0xC3, 0xB2, 0xA1, 0x45, 0x23,
                                        0x01, 0,    0x21, 0x43, 0x05, 0,    12,   0,    0,    0}) +
                                 "sub/name.txt";
    EXPECT_EQ(stream.Bytes().substr(3), expected);
    EXPECT_EQ(e.LocalSize(), expected.size());

    stream.SetPosition(3);
    TZipHeaderInfo back;
    ASSERT_TRUE(back.ReadLocalFromStream(stream));
    EXPECT_EQ(stream.Position(), 3 + expected.size());  // left after the name
    // The version made by and the external attributes exist in the central record alone. A new
    // entry read from a local header keeps 0 for them, although the entry that was written had
    // other values.
    EXPECT_EQ(back.VersionMadeBy, 0);
    EXPECT_EQ(back.VersionNeeded, e.VersionNeeded);
    EXPECT_EQ(back.GeneralPurposeFlags, e.GeneralPurposeFlags);
    EXPECT_EQ(back.LastModDateTime, e.LastModDateTime);
    EXPECT_EQ(back.Crc32, e.Crc32);
    EXPECT_EQ(back.CompressedSize, e.CompressedSize);
    EXPECT_EQ(back.UncompressedSize, e.UncompressedSize);
    EXPECT_EQ(back.ExternalAttributes, 0u);
    EXPECT_EQ(back.RelativeOffset, 3u);
    EXPECT_EQ(back.Directory(), "sub" + Sep);
    EXPECT_EQ(back.Filename(), "name.txt");
}

// A header is written before its data, when the CRC and packed size are not known yet. Once they
// are, it is written again in the same place, which is possible only if its length stays the same;
// one byte more would overwrite the start of the data.
TEST(ZipRecords, LocalHeaderRewrittenAfterCompressionKeepsItsLength) {
    MemoryStream stream;
    TZipHeaderInfo e = SampleEntry();
    e.Crc32 = 0xFFFFFFFF;
    e.CompressedSize = 0;
    e.SaveLocalToStream(stream);
    const std::uint64_t end = stream.Position();
    e.Crc32 = 0x12345678;
    e.CompressedSize = 999;
    e.CompressionMethod = 0;
    // SaveLocalToStream writes at the current position and records it as the entry's offset. Going
    // back to the recorded offset is therefore up to the caller, and without it a second header
    // would be added at the end.
    stream.SetPosition(e.RelativeOffset);
    e.SaveLocalToStream(stream);
    EXPECT_EQ(stream.Position(), end);
    EXPECT_EQ(stream.Size(), end);
}

TEST(ZipRecords, CentralHeaderRoundTripsEveryField) {
    MemoryStream stream;
    TZipHeaderInfo e = SampleEntry();
    // For a central record the offset is input: it says where the local header lies and is written
    // as it stands. The place of the central record itself goes to CentralOffset, checked below
    // with 2.
    e.RelativeOffset = 0x01020304;
    e.SetFileComment(std::string("ten bytes!"));
    stream.Write("ab", 2);
    e.SaveCentralToStream(stream);
    const std::string& bytes = stream.Bytes();
    // Two bytes of lead, 46 of fixed part, 12 of name and 10 of comment make 70.
    ASSERT_EQ(bytes.size(), 2 + 46 + 12 + 10u);
    EXPECT_EQ(bytes.substr(2, 4), Bytes({'P', 'K', 1, 2}));
    EXPECT_EQ(bytes.substr(2 + 46), "sub/name.txtten bytes!");
    EXPECT_EQ(bytes.substr(2 + 28, 6),
              Bytes({12, 0, 0, 0, 10, 0}));  // name, extra, comment lengths

    stream.SetPosition(2);
    TZipHeaderInfo back;
    ASSERT_TRUE(back.ReadCentralFromStream(stream));
    // Reading moves past the comment although it does not load it. The stream must stand at the
    // next record, or a loop over the directory would take comment text for a header.
    EXPECT_EQ(stream.Position(), bytes.size());
    EXPECT_EQ(back.CentralOffset, 2u);
    EXPECT_EQ(back.VersionMadeBy, e.VersionMadeBy);
    EXPECT_EQ(back.VersionNeeded, e.VersionNeeded);
    EXPECT_EQ(back.GeneralPurposeFlags, e.GeneralPurposeFlags);
    EXPECT_EQ(back.CompressionMethod, e.CompressionMethod);
    EXPECT_EQ(back.LastModDateTime, e.LastModDateTime);
    EXPECT_EQ(back.Crc32, e.Crc32);
    EXPECT_EQ(back.CompressedSize, e.CompressedSize);
    EXPECT_EQ(back.UncompressedSize, e.UncompressedSize);
    EXPECT_EQ(back.FilenameLength, 12);
    EXPECT_EQ(back.InternalAttributes, e.InternalAttributes);
    EXPECT_EQ(back.ExternalAttributes, e.ExternalAttributes);
    EXPECT_EQ(back.RelativeOffset, e.RelativeOffset);
    EXPECT_EQ(back.FullName(), e.FullName());
    // The comment is not loaded, only its length.
    EXPECT_EQ(back.FileCommentLength, 10);
    EXPECT_FALSE(back.FileComment().has_value());
    // The size is worked out from the length field, so it includes the 10 bytes of the comment
    // even while its text is not loaded.
    EXPECT_EQ(back.CentralSize(), 46 + 12 + 10u);
}

TEST(ZipRecords, EndRecordRoundTripsWithComment) {
    MemoryStream stream;
    TEndCentral end;
    end.EntriesOnThisDisk = end.TotalEntries = 3;
    end.CentralDirectorySize = 0x0A0B0C0D;
    end.CentralDirectoryOffset = 0x01020304;
    end.SetZipComment(std::string("hello"));
    end.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), Bytes({'P', 'K',  5,    6,    0,    0, 0, 0, 3, 0, 3,
                                     0,   0x0D, 0x0C, 0x0B, 0x0A, 4, 3, 2, 1, 5, 0}) +
                                  "hello");
    // 22 bytes of fixed part and 5 of comment.
    EXPECT_EQ(end.EndCentralSize(), 27u);

    TEndCentral back;
    // The stream still stands at its end after the write. ReadFromStream needs no position from
    // the caller, as it looks for the record from the end of the stream.
    ASSERT_TRUE(back.ReadFromStream(stream));
    EXPECT_EQ(back.TotalEntries, 3);
    EXPECT_EQ(back.EntriesOnThisDisk, 3);
    EXPECT_EQ(back.CentralDirectorySize, end.CentralDirectorySize);
    EXPECT_EQ(back.CentralDirectoryOffset, end.CentralDirectoryOffset);
    EXPECT_EQ(back.ZipCommentLength, 5);
    EXPECT_EQ(back.ZipCommentOffset, 22u);
    EXPECT_FALSE(back.ZipComment().has_value());
}

TEST(ZipRecords, RecordsNeverClaimBytesTheyDoNotWrite) {
    // A comment length without a loaded text and an extra-field length must not produce
    // records whose length fields point past what was written.
    TZipHeaderInfo e = SampleEntry();
    e.ExtraFieldLength = 9;
    e.FileCommentLength = 4;
    MemoryStream central;
    e.SaveCentralToStream(central);
    EXPECT_EQ(central.Bytes().size(), 46 + 12u);
    // Bytes 30 to 33 are the lengths of extra field and comment. Both are written as 0 because the
    // entry has just the numbers 9 and 4 and no bytes to go with them; a reader would otherwise
    // skip 13 bytes into the next record.
    EXPECT_EQ(central.Bytes().substr(30, 4), Bytes({0, 0, 0, 0}));

    TEndCentral end;
    end.ZipCommentLength = 7;
    MemoryStream tail;
    end.SaveToStream(tail);
    EXPECT_EQ(tail.Bytes().size(), 22u);
    EXPECT_EQ(tail.Bytes().substr(20), Bytes({0, 0}));
}

// Code that scans for records depends on a failed read leaving no trace in the stream position,
// since it can then go on from the same place. The cases fail at different depths: in the fixed
// part, at the signature, and in the name or comment.
TEST(ZipRecords, ShortOrForeignRecordsLeaveTheStreamWhereItWas) {
    TZipHeaderInfo e = SampleEntry();
    MemoryStream local, central;
    e.SaveLocalToStream(local);
    e.SetFileComment(std::string("note"));
    e.SaveCentralToStream(central);
    // The local record has 30 + 12 = 42 bytes and the central one 46 + 12 + 4 = 62. A cut at 29 or
    // 45 thus misses the fixed part by one byte, and a cut of the last byte hits the variable
    // part.
    const std::string l = local.Bytes(), c = central.Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        bool isCentral;
    } cases[] = {
        {"local header cut in its fixed part", l.substr(0, 29), false},
        {"local header cut in its name", l.substr(0, l.size() - 1), false},
        {"local header with a foreign signature", "PK\x05\x06" + l.substr(4), false},
        {"central header cut in its fixed part", c.substr(0, 45), true},
        {"central header cut in its comment", c.substr(0, c.size() - 1), true},
        {"central header read as a local one", c, false},
        {"local header read as a central one", l + std::string(40, '\0'), true},
    };
    for (const Case& k : cases) {
        // The three dots put the record at position 3, so going back to where the read began
        // differs from going back to the start of the stream. The 40 zero bytes in the last case
        // make it long enough to fail by its signature and not by its length.
        MemoryStream stream("..." + k.bytes);
        stream.SetPosition(3);
        TZipHeaderInfo back;
        const bool ok =
            k.isCentral ? back.ReadCentralFromStream(stream) : back.ReadLocalFromStream(stream);
        EXPECT_FALSE(ok) << k.what;
        EXPECT_EQ(stream.Position(), 3u) << k.what;
    }
}

TEST(ZipRecords, StoredNamesUseForwardSlashesAndSplitAtTheLastSeparator) {
    struct Case {
        std::string directory, filename, stored;
    } cases[] = {
        {"", "file_id.diz", "file_id.diz"},
        {"sub\\", "name.txt", "sub/name.txt"},
        {"sub" + Sep, "name.txt", "sub/name.txt"},
        {"a" + Sep + "b" + Sep, "c.bin", "a/b/c.bin"},
        {"dir" + Sep, "", "dir/"},
    };
    for (const Case& k : cases) {
        TZipHeaderInfo e;
        e.SetDirectory(k.directory);
        e.SetFilename(k.filename);
        EXPECT_EQ(e.StoredName(), k.stored) << k.stored;
        // The length counts the joined name as it is stored, so "sub" and "name.txt" with the
        // slash between them give 12. It is up to date as soon as both parts are set, before
        // anything is written.
        EXPECT_EQ(e.FilenameLength, k.stored.size()) << k.stored;

        // Read back: the platform separator, the directory keeping its trailing one.
        MemoryStream stream;
        e.SaveCentralToStream(stream);
        stream.SetPosition(0);
        TZipHeaderInfo back;
        ASSERT_TRUE(back.ReadCentralFromStream(stream));
        std::string expectedDir = k.directory;
        // A backslash given by the caller comes back as the separator of the platform, because the
        // record holds a slash and reading turns that into the local form. Where the separator is
        // a backslash, this replaces nothing.
        std::replace(expectedDir.begin(), expectedDir.end(), '\\', files::PathDelim);
        EXPECT_EQ(back.Directory(), expectedDir) << k.stored;
        EXPECT_EQ(back.Filename(), k.filename) << k.stored;
        EXPECT_EQ(back.FilenameLength, k.stored.size()) << k.stored;
    }
    TZipHeaderInfo e;
    e.SetDirectory("sub");
    EXPECT_EQ(e.Directory(), "sub" + Sep);  // a separator is appended

    // A backslash stored by another tool separates folders as well.
    MemoryStream stored;
    e.SetFilename("y.txt");
    e.SaveCentralToStream(stored);
    std::string bytes = stored.Bytes();
    // The stored name "sub/y.txt" starts at byte 46 and has its slash at index 3. Changing the
    // byte in the record is needed because the class itself writes slashes and could not produce
    // such a name.
    bytes[46 + 3] = '\\';
    MemoryStream backslashed(bytes);
    TZipHeaderInfo back;
    ASSERT_TRUE(back.ReadCentralFromStream(backslashed));
    EXPECT_EQ(back.Directory(), "sub" + Sep);
    EXPECT_EQ(back.Filename(), "y.txt");
}

#ifndef _WIN32
// A plain ASCII name goes without the flag, as it reads the same in code page 437 and in UTF-8.
// With any other letter the two differ, and without bit 11 a reader could not tell which one was
// meant.
TEST(ZipRecords, NonAsciiNamesTravelAsUtf8WithBit11) {
    struct Case {
        std::string name;
        std::string stored;
        bool utf8;
    } cases[] = {
        {"plain.txt", "plain.txt", false},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt", true},  // even where code page 437 has the letter
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", true},
    };
    for (const Case& k : cases) {
        TZipHeaderInfo e;
        e.SetFilename(k.name);
        EXPECT_EQ(e.FilenameLength, k.stored.size()) << k.name;
        MemoryStream stream;
        e.SaveCentralToStream(stream);
        // The record has no extra field and no comment, so what follows the 46 fixed bytes is the
        // name and nothing else.
        EXPECT_EQ(stream.Bytes().substr(46), k.stored) << k.name;
        EXPECT_EQ((e.GeneralPurposeFlags & gpUtf8Name) != 0, k.utf8) << k.name;

        stream.SetPosition(0);
        TZipHeaderInfo back;
        ASSERT_TRUE(back.ReadCentralFromStream(stream));
        EXPECT_EQ(back.Filename(), k.name);
        // Written again, the name keeps its bytes.
        MemoryStream again;
        back.SaveCentralToStream(again);
        // The whole record is compared, not just the name, so a change of the flags or lengths
        // between reading and writing would show as well.
        EXPECT_EQ(again.Bytes(), stream.Bytes()) << k.name;
    }
}

// A central record with the given stored name, flags, host and extra field.
std::string CentralRecord(const std::string& stored, std::uint16_t flags, std::uint16_t madeBy,
                          const std::string& extra) {
    // Fields that are not patched stay 0. The name and extra-field lengths must match what is
    // appended, because ReadCentralFromStream finds the end of each part by them.
    std::string r(46, '\0');
    ziptest::Patch32(r, 0, CentralHeaderSignature);
    ziptest::Patch16(r, 4, madeBy);
    ziptest::Patch16(r, 8, flags);
    ziptest::Patch16(r, 28, static_cast<std::uint16_t>(stored.size()));
    ziptest::Patch16(r, 30, static_cast<std::uint16_t>(extra.size()));
    return r + stored + extra;
}

// An Info-ZIP Unicode path field for `stored`, giving `name`; `crcOf` is what its CRC covers.
std::string UnicodePathField(const std::string& crcOf, const std::string& name) {
    std::string f(9, '\0');
    ziptest::Patch16(f, 0, 0x7075);
    // The size leaves out the 4 bytes of id and size themselves and counts 1 of version, 4 of CRC
    // and the name. For the 9 UTF-8 bytes of the name used below this is 14, and the whole field
    // has 18 bytes.
    ziptest::Patch16(f, 2, static_cast<std::uint16_t>(5 + name.size()));
    f[4] = 1;
    // The CRC covers the stored name the field was made for. If a tool renames the entry and
    // leaves the field alone, the CRC no longer fits and the field must be ignored, which the case
    // with "old.txt" shows.
    ziptest::Patch32(
        f, 5,
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(crcOf.data()),
                                         static_cast<uInt>(crcOf.size()))));
    return f + name;
}

TEST(ZipRecords, NamesFromOtherToolsDecodeAsTheirHostWroteThem) {
    const std::string unn = "\xC3\xBCn\xC3\xAF.txt";  // ünï.txt in UTF-8
    const std::string cp437 = "\x81n\x8b.txt";        // the same in code page 437
    // The high byte of the version made by names the host system, 0 for MS-DOS and 3 for Unix. It
    // decides how a name without bit 11 is read.
    const std::uint16_t dos = 20, unixHost = 0x031E;
    struct Case {
        const char* what;
        std::string record;
        std::string name;
    } cases[] = {
        {"bit 11", CentralRecord(unn, gpUtf8Name, dos, ""), unn},
        {"raw UTF-8 from a Unix host", CentralRecord(unn, 0, unixHost, ""), unn},
        {"code page 437 from MS-DOS", CentralRecord(cp437, 0, dos, ""), unn},
        // A Unix host's bytes name its file as they are, also when they are not UTF-8.
        {"bytes from a Unix host that are not UTF-8", CentralRecord(cp437, 0, unixHost, ""), cp437},
        {"Unicode path field from a Unix host",
         CentralRecord(cp437, 0, unixHost, UnicodePathField(cp437, unn)), unn},
        {"UTF-8 bytes from MS-DOS are code page 437", CentralRecord(unn, 0, dos, ""),
         "\xE2\x94\x9C\xE2\x95\x9Dn\xE2\x94\x9C\xC2\xBB.txt"},  // ├╝n├».txt
        {"Unicode path field", CentralRecord("?n?.txt", 0, dos, UnicodePathField("?n?.txt", unn)),
         unn},
        {"Unicode path field of another name",
         CentralRecord("?n?.txt", 0, dos, UnicodePathField("old.txt", unn)), "?n?.txt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MemoryStream stream(k.record);
        TZipHeaderInfo e;
        ASSERT_TRUE(e.ReadCentralFromStream(stream));
        // Compared as hex digits, because some names are not valid UTF-8 and would be unreadable
        // in a failure message.
        EXPECT_EQ(ziptest::HexOf(e.Filename()), ziptest::HexOf(k.name));
        // Carried over, record and name go back byte for byte, the extra field included.
        MemoryStream again;
        e.SaveCentralToStream(again);
        // Here the extra field is written back, since its bytes were read along with the record. A
        // decoded name must not be encoded anew either: the code page 437 bytes would turn into
        // UTF-8 and no longer match the local header.
        EXPECT_EQ(ziptest::HexOf(again.Bytes()), ziptest::HexOf(k.record));
    }
}
#endif

TEST(ZipRecords, EndRecordSearchCoversTheRecordWithTheLongestComment) {
    // Builds the 22 fixed bytes with the counts and comment length given. The comment itself is
    // appended by each case, so the length can also be made to contradict what follows.
    const auto endRecord = [](std::uint16_t entries, std::uint16_t commentLength) {
        std::string r =
            Bytes({'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ziptest::Patch16(r, 8, entries);
        ziptest::Patch16(r, 10, entries);
        ziptest::Patch16(r, 20, commentLength);
        return r;
    };
    // The comment offset shows which record was taken: "junk" and 22 bytes give 26, and the second
    // of two records in a row gives 22 + 22 = 44. A length field of 100 with 3 bytes left in the
    // file is reported as 3.
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        int entries;
        std::uint32_t commentOffset;
        int commentLength;
    } cases[] = {
        {"22 bytes, end record alone", endRecord(0, 0), true, 0, 22, 0},
        {"21 bytes", endRecord(0, 0).substr(1), false, 0, 0, 0},
        {"comment of 65,535 bytes", "junk" + endRecord(1, 65535) + std::string(65535, 'c'), true, 1,
         26, 65535},
        {"a record farther from the end than that", endRecord(1, 65535) + std::string(65536, 'c'),
         false, 0, 0, 0},
        {"the later of two signatures", endRecord(1, 0) + endRecord(2, 3) + "abc", true, 2, 44, 3},
        {"comment length past the end of the file", endRecord(5, 100) + "abc", true, 5, 22, 3},
    };
    for (const Case& k : cases) {
        MemoryStream stream(k.bytes);
        TEndCentral end;
        EXPECT_EQ(end.ReadFromStream(stream), k.found) << k.what;
        // After a failed search the remaining numbers of the case are placeholders.
        if (!k.found) continue;
        EXPECT_EQ(end.TotalEntries, k.entries) << k.what;
        EXPECT_EQ(end.ZipCommentOffset, k.commentOffset) << k.what;
        EXPECT_EQ(end.ZipCommentLength, k.commentLength) << k.what;
    }
}

// An end record inside an archive comment competes with the archive's own. The search takes
// the archive's record unless the one in the comment is at least as consistent: its comment
// ending at the end of the file, central headers reaching it.
TEST(ZipRecords, EndRecordSearchTakesTheConsistentRecordOverOnesInTheComment) {
    MemoryStream central;
    SampleEntry().SaveCentralToStream(central);
    const std::string directory = central.Bytes();
    // One central header with a 12-byte name and no comment: 58 bytes. The archives below have no
    // local part, so the directory starts at offset 0 and the archive's own record lies at 58.
    const auto size = static_cast<std::uint32_t>(directory.size());
    const auto endRecord = [](std::uint32_t directorySize, std::uint32_t offset,
                              std::uint16_t commentLength) {
        std::string r = Bytes({'P', 'K', 5, 6});
        r.resize(22, '\0');
        // The comparison gives 1 or 0, so a directory with a size counts one entry and an empty
        // one none. This keeps the count and size of each record in agreement.
        ziptest::Patch16(r, 8, directorySize != 0);
        ziptest::Patch16(r, 10, directorySize != 0);
        ziptest::Patch32(r, 12, directorySize);
        ziptest::Patch32(r, 16, offset);
        ziptest::Patch16(r, 20, commentLength);
        return r;
    };
    // 58 + 22 = 80. An inner record with directory size 0 and offset 80 claims an empty directory
    // that ends exactly where the record begins, so offset and size alone do not give it away.
    const std::uint32_t inner = size + 22;  // where a record at the start of the comment lies
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t taken;  // the record the search must take
    } cases[] = {
        // What the writer fuzzer met: an empty directory "ending" at a record in the comment,
        // whose comment length runs past the end of the file.
        {"an empty record in the comment, its comment past the end",
         directory + endRecord(size, 0, 27) + endRecord(0, inner, 100) + "abcde", size},
        {"an empty record in the comment, its comment ending at the end",
         directory + endRecord(size, 0, 22) + endRecord(0, inner, 0), size},
        {"an empty archive's own record, a copy of it in its comment",
         endRecord(0, 0, 22) + endRecord(0, 0, 0), 0},
        // A file cut short inside the comment keeps its record.
        {"a comment cut short, a record in it",
         directory + endRecord(size, 0, 100) + endRecord(0, 0, 3) + "abc", size},
        // Headers and a record inside the comment, as consistent as the archive's own: this
        // file reads as the archive in its comment, as other readers read it too.
        {"headers and a record in the comment",
         directory + endRecord(size, 0, static_cast<std::uint16_t>(size + 22)) + directory +
             endRecord(size, 0, 0),
         inner + size},
    };
    for (const Case& k : cases) {
        MemoryStream stream(k.bytes);
        TEndCentral end;
        ASSERT_TRUE(end.ReadFromStream(stream)) << k.what;
        // The comment starts 22 bytes after its record, so this offset tells which record was
        // taken. In the last case that is the inner one at 80 + 58 = 138, with a real central
        // header right before it.
        EXPECT_EQ(end.ZipCommentOffset, k.taken + 22) << k.what;
    }
}

namespace {

// The list takes entries by shared pointer. Date and sizes keep their defaults, so entries made
// here are equal in these fields unless a test sets them.
TZipEntryPtr Named(const std::string& directory, const std::string& filename,
                   std::uint32_t offset = 0) {
    auto e = std::make_shared<TZipHeaderInfo>();
    e->SetDirectory(directory);
    e->SetFilename(filename);
    e->RelativeOffset = offset;
    return e;
}

// Shows the file names without their folders, which is enough where the names in a test differ. An
// empty list gives an empty string.
std::string Order(const TSortedZip& list) {
    std::string names;
    for (int i = 0; i < list.Count(); ++i) names += (i ? " " : "") + list.Items(i).Filename();
    return names;
}

}  // namespace

TEST(ZipRecords, SortOrders) {
    // name, directory, date (day of June 2021; 0 = invalid), compressed, uncompressed, offset
    struct Row {
        // The rows are added in this order, which matches none of the expected orders. A mode that
        // did not sort at all would therefore fail.
        const char* name;
        const char* dir;
        int day;
        std::uint32_t packed, size, offset;
    } rows[] = {
        {"b.txt", "z", 3, 30, 100, 300},  // 30%
        {"A.txt", "y", 0, 10, 100, 100},  // 10%, invalid date
        {"c.txt", "X", 9, 50, 100, 200},  // 50%
        {"a.tx", "", 5, 20, 0, 0},        // rate 0 (nothing uncompressed)
    };
    // Sizes and dates sort downwards, names, rates and offsets upwards. By rate the order is 0,
    // 10, 30 and 50 percent; by offset it is 0, 100, 200 and 300.
    struct Case {
        TZipSortMode mode;
        const char* order;
    } cases[] = {
        {ByName, "a.tx c.txt A.txt b.txt"},  // "" < "X" < "y" < "z" with letters folded
        {ByFileName, "a.tx A.txt b.txt c.txt"},
        {ByDirectoryName, "a.tx c.txt A.txt b.txt"},
        {ByDate, "c.txt a.tx b.txt A.txt"},  // newest first, the invalid date last
        {ByCompressedSize, "c.txt b.txt a.tx A.txt"},
        {ByUnCompressedSize,
         "b.txt A.txt c.txt a.tx"},  // never equal: a later equal one goes after
        {ByRate, "a.tx A.txt b.txt c.txt"},
        {ByNone, "a.tx A.txt c.txt b.txt"},
    };
    for (const Case& k : cases) {
        // Duplicates are accepted so that no row can be dropped or refused and the result depends
        // on the comparison alone.
        TSortedZip list(AcceptDuplicates, k.mode);
        for (const Row& r : rows) {
            auto e = Named(r.dir, r.name, r.offset);
            // The date is the upper half of the value. In 0x00000021 that half is 0, so month and
            // day are 0, which no calendar has, while the lower half is still a valid time.
            e->LastModDateTime =
                r.day ? files::DosDateTimeFromLocal(2021, 6, r.day, 8, 0, 0) : 0x00000021;
            e->CompressedSize = r.packed;
            e->UncompressedSize = r.size;
            list.Add(e);
        }
        EXPECT_EQ(Order(list), k.order) << "mode " << k.mode;
    }
}

// The rate is the packed size as a percentage of the unpacked size, rounded to a whole number.
// Each pair sets a rate that needs rounding or capping against one that is exact, and 0 means that
// both came out the same.
TEST(ZipRecords, RateRoundsHalvesToEvenAndCapsAt100) {
    const auto withRate = [](std::uint32_t packed, std::uint32_t size) {
        TZipHeaderInfo e;
        e.CompressedSize = packed;
        e.UncompressedSize = size;
        return e;
    };
    EXPECT_EQ(CompareZipEntries(ByRate, withRate(1, 8), withRate(12, 100)), 0);   // 12.5 -> 12
    EXPECT_EQ(CompareZipEntries(ByRate, withRate(3, 8), withRate(38, 100)), 0);   // 37.5 -> 38
    // 300 of 100 bytes would be 300 percent and is held at 100, the same as 7 of 7. Data that grew
    // when packed therefore sorts together with stored data.
    EXPECT_EQ(CompareZipEntries(ByRate, withRate(300, 100), withRate(7, 7)), 0);  // capped
    // The result is the difference of the rounded rates, 33 - 67 = -34, and not just a sign.
    EXPECT_EQ(CompareZipEntries(ByRate, withRate(1, 3), withRate(2, 3)), 33 - 67);
}

// What counts as a duplicate depends on the sort mode, and the rule says what Add does with it:
// leave it out, insert it or raise. The entries have equal dates and sizes, yet ByDate and
// ByCompressedSize refuse nothing, because these modes do not report two entries as equal.
TEST(ZipRecords, DuplicateRules) {
    struct Case {
        TZipSortMode mode;
        TDuplicates rule;
        int count;  // -1: EListError
    } cases[] = {
        {ByName, IgnoreDuplicates, 2},  {ByName, AcceptDuplicates, 3},
        {ByName, RejectDuplicates, -1}, {ByNone, IgnoreDuplicates, 2},
        {ByNone, AcceptDuplicates, 3},  {ByNone, RejectDuplicates, -1},
        {ByDate, RejectDuplicates, 3},  {ByCompressedSize, RejectDuplicates, 3},
    };
    for (const Case& k : cases) {
        TSortedZip list(k.rule, k.mode);
        list.Add(Named("d" + Sep, "one.txt", 10));
        list.Add(Named("", "two.txt", 20));
        // Equal to the first under ByName (case folded) and under ByNone (same offset).
        const auto again = Named("D" + Sep, "ONE.txt", 10);
        if (k.count < 0) {
            try {
                list.Add(again);
                ADD_FAILURE() << "no EListError for mode " << k.mode;
            } catch (const EListError& error) {
                EXPECT_STREQ(error.what(), "Duplicate Object index");
            }
            // The refused entry must leave the list as it was, with the first two entries still in
            // it.
            EXPECT_EQ(list.Count(), 2);
            continue;
        }
        // Under IgnoreDuplicates this returns without an error and the count stays at 2, so the
        // count is the sole sign that the entry was left out.
        list.Add(again);
        EXPECT_EQ(list.Count(), k.count) << "mode " << k.mode << " rule " << k.rule;
    }
}

TEST(ZipRecords, FindReportsTheInsertionPointAndBadIndexesRaise) {
    TSortedZip list(RejectDuplicates, ByName);
    list.Add(Named("", "b"));
    list.Add(Named("", "d"));
    // -1 is not a possible result, so a Find that did not set the index would be noticed.
    int at = -1;
    // "D" matches "d" because letter case is folded. For a missing name the index is where it
    // would be inserted: "c" goes to 1, before "d", and "e" to 2, which equals the count and means
    // the end.
    EXPECT_TRUE(list.Find(*Named("", "D"), at));
    EXPECT_EQ(at, 1);
    EXPECT_FALSE(list.Find(*Named("", "c"), at));
    EXPECT_EQ(at, 1);
    EXPECT_FALSE(list.Find(*Named("", "e"), at));
    EXPECT_EQ(at, 2);
    // The insertion point at the end is not an index that can be read: with two entries, 2 is out
    // of range just as -1 is.
    EXPECT_THROW(list.Items(2), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
}
