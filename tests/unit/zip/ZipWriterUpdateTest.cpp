// Updating archives made by other tools, and updates that fail: whatever goes wrong, the old
// archive stays byte for byte as it was and no temporary file is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "ZipWriterTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "zip/EntryName.h"
#include "zip/LittleEndian.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#endif

using namespace ziptest;

namespace {

using Names = std::vector<std::string>;

// An archive made by another tool from a.txt, b.txt (comment "second") and c.bin.
struct Maker {
    const char* what;
    const char* tool;
    const char* command;  // run in the source folder, makes ../in.zip
    bool entryComments;
};

const char* const PythonMaker = R"(python3 -c "
import zipfile
with zipfile.ZipFile('../in.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n in ('a.txt', 'b.txt', 'c.bin'):
        i = zipfile.ZipInfo(n, (2020, 5, 17, 10, 20, 30))
        i.compress_type = zipfile.ZIP_DEFLATED
        i.comment = b'comment of ' + n.encode()
        z.writestr(i, open(n, 'rb').read())
    z.comment = b'made by Python'
")";

const Maker Makers[] = {
    {"Info-ZIP", "zip", "echo 'made by Info-ZIP' | zip -q -z ../in.zip a.txt b.txt c.bin", false},
    {"Info-ZIP with data descriptors", "zip",
     "echo 'made by Info-ZIP' | zip -q -fd -z ../in.zip a.txt b.txt c.bin", false},
    {"7-Zip", "7z", "7z a -tzip ../in.zip a.txt b.txt c.bin", false},
    {"Python", "python3", PythonMaker, true},
};

class ZipUpdate : public WriterFixture {
protected:
    // Makes the source files and the other tool's archive; false when the tool is missing.
    bool MakeArchive(const Maker& maker) {
        if (!HaveTool(maker.tool)) return false;
        a = dir.Write("src/a.txt", std::string(5000, 'a') + "\n");
        dir.Write("src/b.txt", "old b\n");
        c = Pseudorandom(70000, 7);
        dir.Write("src/c.bin", c);
        archive = dir.Path("in.zip");
        EXPECT_TRUE(ziptest::Run("cd " + Quote(dir.Path("src")) + " && " + maker.command))
            << maker.what;
        a = ReadAll(a);
        return true;
    }

    std::string a, c, archive;
};

TEST_F(ZipUpdate, ArchivesOfOtherToolsKeepTheirEntriesAndComments) {
    for (const Maker& maker : Makers) {
        SCOPED_TRACE(maker.what);
        if (!MakeArchive(maker)) {
            std::cout << "[   NOTE   ] " << maker.tool << " is not installed; " << maker.what
                      << " is left out\n";
            continue;
        }
        const std::string archiveComment =
            maker.entryComments ? "made by Python" : "made by Info-ZIP";
        const bool infoZip = std::string(maker.tool) == "zip";
        const auto comment = [&](const char* name) {
            return maker.entryComments ? std::string("comment of ") + name : std::string();
        };
        Put("b.txt", "new b, longer than before\n");
        EXPECT_EQ(Zip(archive, {"b.txt"}), 1);
        EXPECT_TRUE(ReadersAccept(
            archive,
            {{"a.txt", a, comment("a.txt")},
             {"b.txt", "new b, longer than before\n"},  // a new entry, without the old comment
             {"c.bin", c, comment("c.bin")}},
            infoZip || maker.entryComments ? archiveComment : ""));
        // The archive the writer made is updated again just as well.
        Put("a.txt", "new a\n");
        EXPECT_EQ(Zip(archive, {"a.txt"}), 1);
        EXPECT_EQ(EntryNames(archive), (Names{"a.txt", "b.txt", "c.bin"}));
        EXPECT_TRUE(Leftovers(dir.Dir()).empty());
        std::filesystem::remove_all(dir.Path("src"));
        std::filesystem::remove(archive);
    }
}

// The readers users have, as the shapes below name them.
enum Reader : unsigned { Unzip = 1, SevenZip = 2, Python = 4, Bsdtar = 8, AllReaders = 15 };

// Shapes of archives met in the wild that an update must keep whole: each is made by a real
// tool from a.txt, b.txt and c.bin (plus two non-ASCII names in one), updated with a new b.txt
// and a new file, and then checked by the readers users have.
struct Shape {
    const char* what;
    const char* tool;
    const char* command;   // run in the source folder, makes ../in.zip
    const char* password;  // the entries are encrypted with it, or null
    const char* refused;   // a fragment of the error when the update must be refused, or null
    const char* replaced;  // the file the update replaces
    std::size_t commentLength = 0;  // of the archive comment the command writes
    // The readers that read the input and so must read the result. Readers that take the last
    // end-record signature they meet read an end record in the comment in place of the
    // archive's own, in the input already.
    unsigned readers = AllReaders;
};

const char* const CommentHoldingEndRecord = R"PY(zip -q ../in.zip a.txt b.txt c.bin && python3 -c "
import zipfile
z = zipfile.ZipFile('../in.zip', 'a')
z.comment = open('../in.zip', 'rb').read()[-22:] # the archive's own end record
z.close()")PY";

const char* const CommentHoldingSignature = R"PY(zip -q ../in.zip a.txt b.txt c.bin && python3 -c "
import zipfile
z = zipfile.ZipFile('../in.zip', 'a')
z.comment = b'made with PK\x05\x06\x01\x00 in its comment'
z.close()")PY";

// The last central record, b.txt's, ends in bytes that look like a ZIP64 end locator right
// before the end record; unzip agrees it is an ordinary archive.
const char* const LastCommentLikeZip64Locator = R"PY(python3 -c "
import struct, zipfile
with zipfile.ZipFile('../in.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n in ('a.txt', 'c.bin', 'b.txt'):
        z.write(n)
    z.getinfo('b.txt').comment = b'ends in PK\x06\x07' + struct.pack('<IQI', 0, 0, 0)
" && unzip -tqq ../in.zip)PY";

// ZIP64 made by Info-ZIP behind a stub, with the directory offset in the end record in place of
// its 0xFFFFFFFF marker: only the locator tells.
const char* const Zip64KnownByItsLocator = R"PY(zip -q -fz ../good.zip a.txt b.txt c.bin &&
python3 -c "
import struct
data = bytearray(open('../good.zip', 'rb').read())
end = len(data) - 22
zip64 = struct.unpack('<Q', data[end - 12:end - 4])[0]
data[end + 16:end + 20] = data[zip64 + 48:zip64 + 52]
open('../in.zip', 'wb').write(b'MZ stub' + data)
")PY";

// 70,000 entries, more than the end record can count without ZIP64: Python writes ZIP64 end
// records for them, which are taken out, and the count left wrapped, as writers before ZIP64
// left it.
const char* const WrappedCount = R"PY(python3 -c "
import struct, zipfile
with zipfile.ZipFile('../in.zip', 'w') as z:
    for n in ('a.txt', 'b.txt', 'c.bin'):
        z.write(n)
    for i in range(69997):
        z.writestr('f/%05d' % i, b'')
data = open('../in.zip', 'rb').read()
end = len(data) - 22
zip64 = struct.unpack('<Q', data[end - 12:end - 4])[0]
size, offset = struct.unpack('<QQ', data[zip64 + 40:zip64 + 56])
record = bytearray(data[end:])
struct.pack_into('<HHII', record, 8, 70000 % 65536, 70000 % 65536, size, offset)
open('../in.zip', 'wb').write(data[:zip64] + record)
")PY";

// Ten entries whose end record counts four.
const char* const FewerCounted = R"PY(python3 -c "
import zipfile
names = ['a.txt', 'b.txt', 'c.bin']
for i in range(7):
    names.append('d%d.txt' % i)
    open(names[-1], 'w').write('entry %d\n' % i)
with zipfile.ZipFile('../in.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n in names:
        z.write(n)
data = bytearray(open('../in.zip', 'rb').read())
data[-14:-10] = b'\x04\x00\x04\x00'
open('../in.zip', 'wb').write(data)
")PY";

const char* const LongestComment = R"PY(python3 -c "
import zipfile
with zipfile.ZipFile('../in.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n in ('a.txt', 'b.txt', 'c.bin'):
        z.write(n)
    z.comment = b'c' * 65535
")PY";

const Shape Shapes[] = {
    {"ZIP64 of Info-ZIP's zip -fz", "zip", "zip -q -fz ../in.zip a.txt b.txt c.bin", nullptr,
     "ZIP64", "b.txt"},
    {"ZIP64 known by its locator only", "python3", Zip64KnownByItsLocator, nullptr, "ZIP64",
     "b.txt"},
    {"a last comment ending like a ZIP64 locator", "python3", LastCommentLikeZip64Locator, nullptr,
     nullptr, "b.txt"},
    {"a stub in front", "zip",
     "zip -q ../good.zip a.txt b.txt c.bin && printf 'MZ stub PK\\003\\004 junk' | cat - "
     "../good.zip > ../in.zip",
     nullptr, nullptr, "b.txt"},
    // Python's zipfile reads neither input. unzip reads the first only by making up for the
    // directory the record in its comment gives, which after the update lies elsewhere.
    {"a comment holding an end record", "python3", CommentHoldingEndRecord, nullptr, nullptr,
     "b.txt", 22, SevenZip},
    {"a comment holding an end-record signature", "python3", CommentHoldingSignature, nullptr,
     nullptr, "b.txt", 31, SevenZip | Unzip},
    {"7-Zip AES", "7z", "7z a -tzip -pPW -mem=AES256 ../in.zip a.txt b.txt c.bin", "PW", nullptr,
     "b.txt"},
    {"Info-ZIP UTF-8 names", "zip",
     "LC_ALL=C.UTF-8 zip -q ../in.zip a.txt \xC3\xBCn\xC3\xAF.txt caf\xE2\x82\xAC.txt b.txt c.bin",
     nullptr, nullptr, "\xC3\xBCn\xC3\xAF.txt"},
    // Bytes that are not UTF-8 (caf\xE9.txt in Latin-1) name the file they came from.
    {"Info-ZIP names that are not UTF-8", "zip",
     "LC_ALL=C zip -q ../in.zip a.txt caf\xE9.txt b.txt c.bin", nullptr, nullptr, "caf\xE9.txt"},
    {"Info-ZIP, README beside readme", "zip",
     "printf 'upper\\n' > README && printf 'lower\\n' > readme && "
     "zip -q ../in.zip a.txt README readme b.txt c.bin",
     nullptr, nullptr, "b.txt"},
    {"70,000 entries counted modulo 65,536", "python3", WrappedCount, nullptr, "70000 entries",
     "b.txt"},
    {"ten entries counted as four", "python3", FewerCounted, nullptr, nullptr, "b.txt"},
    {"a comment of 65,535 bytes", "python3", LongestComment, nullptr, nullptr, "b.txt", 65535},
};

// The names Python's zipfile lists, in UTF-8 as it decodes them; none when it cannot read the
// archive.
std::optional<Names> PythonNames(const std::string& archive) {
    ScratchDir out;
    const std::string listing = out.Path("names.txt");
    if (!Run("python3 -c \"import sys, zipfile; print('\\n'.join(i.filename.encode().hex() for i "
             "in zipfile.ZipFile(sys.argv[1]).infolist()))\" " +
             Quote(archive) + " > " + Quote(listing)))
        return std::nullopt;
    std::istringstream lines(ReadAll(listing));
    Names names;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

// The bytes of an entry from its local extra field to the end of its data.
std::string RawEntry(const std::string& archive, const TZipHeaderInfo& entry) {
    const std::size_t at = entry.RelativeOffset;
    const std::size_t start =
        at + 30 + le::Get16(reinterpret_cast<const unsigned char*>(archive.data() + at + 26));
    const std::size_t extra =
        le::Get16(reinterpret_cast<const unsigned char*>(archive.data() + at + 28));
    return archive.substr(start, extra + entry.CompressedSize);
}

// Readers of an archive with encrypted entries: 7-Zip tests it with the password (unzip cannot
// decrypt AES), Python lists its names.
testing::AssertionResult EncryptedReadersAccept(const std::string& archive,
                                                const std::string& password, const Names& names) {
    if (HaveTool("7z") && !Run("7z t -p" + password + " " + Quote(archive)))
        return testing::AssertionFailure() << "7z t -p" << password << " rejects " << archive;
    ScratchDir out;
    const std::string listing = out.Path("names.txt");
    if (!Run("python3 -c \"import sys, zipfile; print('\\n'.join(i.filename for i in "
             "zipfile.ZipFile(sys.argv[1]).infolist()))\" " +
             Quote(archive) + " > " + Quote(listing)))
        return testing::AssertionFailure() << "Python's zipfile rejects " << archive;
    std::string expected;
    for (const std::string& name : names) expected += name + "\n";
    if (ReadAll(listing) != expected)
        return testing::AssertionFailure() << "Python lists " << ReadAll(listing);
    return testing::AssertionSuccess();
}

// `7z t`, `unzip -t` and `bsdtar -tf`, as far as `readers` names them, accept the archive, and
// 7-Zip lists `names` in their order.
testing::AssertionResult ToolsAccept(const std::string& archive, unsigned readers,
                                     const Names& names) {
    if ((readers & Unzip) != 0 && HaveTool("unzip") && !Run("unzip -tq " + Quote(archive)))
        return testing::AssertionFailure() << "unzip -t rejects " << archive;
    if ((readers & Bsdtar) != 0 && HaveTool("bsdtar") && !Run("bsdtar -tf " + Quote(archive)))
        return testing::AssertionFailure() << "bsdtar -tf rejects " << archive;
    if ((readers & SevenZip) == 0 || !HaveTool("7z")) return testing::AssertionSuccess();
    if (!Run("7z t " + Quote(archive)))
        return testing::AssertionFailure() << "7z t rejects " << archive;
    ScratchDir out;
    const std::string listing = out.Path("listing.txt");
    if (!Run("7z l -slt " + Quote(archive) + " > " + Quote(listing)))
        return testing::AssertionFailure() << "7z l rejects " << archive;
    // The archive's own "Path = " line comes before the separator, the entries' after it.
    std::istringstream lines(ReadAll(listing).substr(ReadAll(listing).find("\n----------\n")));
    Names listed;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Path = ", 0) == 0) listed.push_back(line.substr(7));
    if (listed != names)
        return testing::AssertionFailure() << "7-Zip lists " << testing::PrintToString(listed);
    return testing::AssertionSuccess();
}

TEST_F(ZipUpdate, ArchivesOfEveryShapeKeepEveryEntryByteForByte) {
    const std::string unn = "\xC3\xBCn\xC3\xAF.txt";
    for (const Shape& shape : Shapes) {
        SCOPED_TRACE(shape.what);
        if (!HaveTool(shape.tool) || !HaveTool("zip")) {
            std::cout << "[   NOTE   ] " << shape.tool << " is not installed; " << shape.what
                      << " is left out\n";
            continue;
        }
        const std::string a = dir.Write("src/a.txt", std::string(5000, 'a') + "\n");
        dir.Write("src/b.txt", "old b\n");
        dir.Write("src/c.bin", Pseudorandom(70000, 7));
        dir.Write("src/" + unn, "old u\n");
        dir.Write("src/caf\xE2\x82\xAC.txt", "euro\n");
        dir.Write("src/caf\xE9.txt", "latin\n");
        archive = dir.Path("in.zip");
        ASSERT_TRUE(ziptest::Run("cd " + Quote(dir.Path("src")) + " && " + shape.command));
        const std::string before = ReadAll(archive);
        // What Python lists of the input it must list of the result, the new file after it.
        std::optional<Names> listedBefore =
            !shape.refused && (shape.readers & Python) != 0 ? PythonNames(archive) : std::nullopt;
        TZipReader old;
        old.SetZipName(archive);
        if (shape.refused == nullptr) old.OpenArchive();
        const std::string oldComment = shape.refused ? "" : old.ReadArchiveComment();
        // The comment was read whole, from the archive's own end record.
        if (shape.refused == nullptr) {
            EXPECT_EQ(oldComment.size(), shape.commentLength);
            EXPECT_TRUE(before.substr(before.size() - oldComment.size()) == oldComment);
        }

        Put(shape.replaced, "the new one\n");
        Put("new.txt", "added\n");
        zip.SetZipName("");
        if (shape.refused) {
            try {
                Zip(archive, {shape.replaced, "new.txt"});
                ADD_FAILURE() << "the update was not refused";
            } catch (const EZipFormatError& e) {
                EXPECT_NE(std::string(e.what()).find(shape.refused), std::string::npos) << e.what();
            }
            EXPECT_TRUE(ReadAll(archive) == before);
        } else {
            EXPECT_EQ(Zip(archive, {shape.replaced, "new.txt"}), 2);
            // Every old entry but the replaced one is there, in its place, byte for byte.
            TZipReader now;
            now.SetZipName(archive);
            now.OpenArchive();
            const std::string after = ReadAll(archive);
            // Read through the end record the writer wrote, in front of the comment.
            EXPECT_FALSE(now.ScannedLocalHeaders());
            EXPECT_EQ(now.EndCentral().ZipCommentOffset, after.size() - oldComment.size());
            ASSERT_EQ(now.EntryCount(), old.EntryCount() + 1);
            Names names;
            for (int i = 0; i < old.EntryCount(); ++i) {
                const TZipHeaderInfo& was = old.Entry(i);
                const TZipHeaderInfo& is = now.Entry(i);
                names.push_back(files::NormalizeSeparators(is.FullName()));
                EXPECT_EQ(is.FullName(), was.FullName());
                if (is.FullName() == shape.replaced) continue;
                EXPECT_EQ(HexOf(is.StoredName()), HexOf(was.StoredName())) << was.FullName();
                EXPECT_EQ(is.GeneralPurposeFlags, was.GeneralPurposeFlags) << was.FullName();
                EXPECT_EQ(is.VersionMadeBy, was.VersionMadeBy) << was.FullName();
                EXPECT_EQ(is.ExternalAttributes, was.ExternalAttributes) << was.FullName();
                EXPECT_EQ(HexOf(is.CentralExtraField), HexOf(was.CentralExtraField))
                    << was.FullName();
                EXPECT_TRUE(RawEntry(after, is) == RawEntry(before, was)) << was.FullName();
            }
            EXPECT_EQ(now.Entry(old.EntryCount()).FullName(), "new.txt");
            EXPECT_EQ(HexOf(now.ReadArchiveComment()), HexOf(oldComment));
            EXPECT_FALSE(now.CountDisagrees());
            names.push_back("new.txt");
            if (listedBefore) {
                listedBefore->push_back(HexOf("new.txt"));
                const std::optional<Names> listedAfter = PythonNames(archive);
                ASSERT_TRUE(listedAfter);
                EXPECT_EQ(listedAfter->size(), listedBefore->size());
                // The replaced entry is written anew and may be named another way.
                for (std::size_t i = 0; i < std::min(listedAfter->size(), listedBefore->size());
                     ++i) {
                    if (names[i] != shape.replaced) {
                        EXPECT_EQ((*listedAfter)[i], (*listedBefore)[i]) << names[i];
                    }
                }
            }
            if (shape.password) {
                EXPECT_TRUE(EncryptedReadersAccept(archive, shape.password, names));
            } else if (shape.readers != AllReaders) {
                EXPECT_TRUE(ToolsAccept(archive, shape.readers, names));
            } else {
                std::vector<Expected> expected;
                for (std::size_t i = 0; i < names.size(); ++i) {
                    const std::string& name = names[i];
                    // Python reads a name without bit 11 in code page 437 whatever the host:
                    // so it shows the UTF-8 names Info-ZIP wrote, and the bytes that are not
                    // UTF-8, as they were written.
                    const bool utf8 =
                        (now.Entry(static_cast<int>(i)).GeneralPurposeFlags & gpUtf8Name) != 0;
                    const std::string shown = utf8 ? name : codepage::OemToChar(name);
                    const std::string data = name == shape.replaced ? "the new one\n"
                                             : name == "new.txt"    ? "added\n"
                                                                 : ReadAll(dir.Path("src/" + name));
                    expected.push_back({shown, data});
                }
                EXPECT_TRUE(ReadersAccept(archive, expected, now.ReadArchiveComment()));
            }
        }
        EXPECT_TRUE(Leftovers(dir.Dir()).empty());
        std::filesystem::remove_all(dir.Path("src"));
        std::filesystem::remove(archive);
        std::filesystem::remove(dir.Path("good.zip"));
    }
}

// Runs an update that must fail and checks that nothing changed.
template <typename Error>
void ExpectFailedUpdateLeavesArchive(const std::function<int()>& update, const std::string& archive,
                                     const std::string& mention) {
    const bool existed = files::FileExists(archive);
    const std::string before = existed ? ReadAll(archive) : std::string();
    try {
        update();
        ADD_FAILURE() << "the update did not fail";
    } catch (const Error& e) {
        if (!mention.empty()) {
            EXPECT_NE(std::string(e.what()).find(mention), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(files::FileExists(archive), existed);
    if (existed) {
        EXPECT_TRUE(ReadAll(archive) == before) << "the archive changed";
    }
    EXPECT_TRUE(Leftovers(files::ExtractFilePath(archive)).empty());
}

TEST_F(ZipUpdate, EntriesOutsideTheArchiveOrInZip64FormAreRefused) {
    archive = dir.Path("in.zip");
    std::vector<FixtureEntry> entries = {
        {"a.txt", "aaaa", ""}, {"b.txt", "bbbb", ""}, {"c.txt", "cccc", ""}};
    std::vector<std::uint32_t> central;
    BuildStoredArchive(archive, entries, "", &central);
    const std::string good = ReadAll(archive);
    Put("a.txt", "new");
    struct Damage {
        const char* what;
        std::size_t field;  // offset inside c.txt's central record
        std::uint32_t value;
        const char* mention;
    };
    for (const Damage& d :
         {Damage{"compressed size past the end", 20, 1000000, "outside the archive"},
          Damage{"offset past the end", 42, 900000, "outside the archive"},
          Damage{"ZIP64 size marker", 20, 0xFFFFFFFF, "ZIP64"},
          Damage{"offset of no local header", 42, 3, "no local header"}}) {
        SCOPED_TRACE(d.what);
        std::string bytes = good;
        Patch32(bytes, central[2] + d.field, d.value);
        WriteAll(archive, bytes);
        zip.SetZipName("");
        ExpectFailedUpdateLeavesArchive<EZipFormatError>([&] { return Zip(archive, {"a.txt"}); },
                                                         archive, "\"c.txt\"");
        try {
            Zip(archive, {"a.txt"});
        } catch (const EZipFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(d.mention), std::string::npos) << e.what();
        }
    }
}

TEST_F(ZipUpdate, ScanThatFindsFewerEntriesThanListedIsNotWritten) {
    archive = dir.Path("in.zip");
    std::vector<std::uint32_t> central;
    BuildStoredArchive(archive,
                       {{"a.txt", "aaaa", ""}, {"b.txt", "bbbb", ""}, {"c.txt", "cccc", ""}}, "",
                       &central);
    std::string bytes = ReadAll(archive);
    const std::size_t end = bytes.size() - 22;
    // The end record points past its directory, and the second local header is damaged: the
    // scan finds a.txt only, of the three the end record lists.
    Patch32(bytes, end + 16, central.front() + 1);
    Patch32(bytes, 30 + 5 + 4, 0);
    WriteAll(archive, bytes);
    Put("new.txt", "new");
    ExpectFailedUpdateLeavesArchive<EZipFormatError>([&] { return Zip(archive, {"new.txt"}); },
                                                     archive, "lists 3 entries, but only 1");
}

// A ZIP64 archive larger than 4 GiB, as a sparse file whose hole takes no room on the disk: the
// reader and an update (which scans under izAssumeBad) name it, and the file stays as it was.
TEST_F(ZipUpdate, ArchiveLargerThan4GiBIsNamedAsZip64) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    archive = dir.Path("big.zip");
    WriteAll(dir.Path("big.py"), R"(import sys, zipfile
with open(sys.argv[1], 'wb') as f:
    f.truncate((1 << 32) + 10)
with zipfile.ZipFile(sys.argv[1], 'a') as z:
    z.writestr('a.txt', 'beyond 4 GiB')
)");
    ASSERT_TRUE(ziptest::Run("python3 " + Quote(dir.Path("big.py")) + " " + Quote(archive)));
    const auto size = std::filesystem::file_size(archive);
    const auto time = std::filesystem::last_write_time(archive);
    const auto tail = [&] {
        std::ifstream in(archive, std::ios::binary);
        in.seekg(-4096, std::ios::end);
        std::string bytes(4096, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    const std::string before = tail();
    TZipReader reader;
    reader.SetZipName(archive);
    Put("new.txt", "new");
    for (const auto& open : std::vector<std::function<void()>>{
             [&] { reader.OpenArchive(); }, [&] { Zip(archive, {"new.txt"}); }}) {
        try {
            open();
            ADD_FAILURE() << "no error";
        } catch (const EZipFormatError& e) {
            EXPECT_NE(std::string(e.what()).find("ZIP64 archives are not supported"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(std::filesystem::file_size(archive), size);
    EXPECT_EQ(std::filesystem::last_write_time(archive), time);
    EXPECT_TRUE(tail() == before);
    EXPECT_TRUE(Leftovers(dir.Dir()).empty());
}

// An archive comment is carried byte for byte, end records and their signature inside it
// included. Where it lands in the new file, a record in it could come to look like the end of
// the archive: it is refused only when a reader would take it for the archive's own.
class CommentUpdate : public ZipUpdate {
protected:
    void SetUp() override {
        ZipUpdate::SetUp();
        archive = dir.Path("in.zip");
        Put("new.txt", "added");
        BuildStoredArchive(archive, one);
        ownEndRecord = ReadAll(archive).substr(ReadAll(archive).size() - 22);
    }

    // Where the writer puts the comment of `entries` when it adds new.txt: learned from an
    // update with a comment of the same length that holds no signature.
    std::uint32_t CommentLandsAt(const std::vector<FixtureEntry>& entries, std::size_t length) {
        BuildStoredArchive(archive, entries, std::string(length, 'c'));
        zip.SetZipName("");
        EXPECT_EQ(Zip(archive, {"new.txt"}), 1);
        return static_cast<std::uint32_t>(ReadAll(archive).size() - length);
    }

    const std::vector<FixtureEntry> one = {{"a.txt", "aaaa", ""}};
    const std::string signature = std::string("PK\x05\x06", 4);
    std::string ownEndRecord;  // of the archive of `one` without a comment
};

TEST_F(CommentUpdate, CommentsHoldingEndRecordsAreKept) {
    // What the writer fuzzer found (tests/fuzz/findings/writer-comment-end-record-lines-up),
    // in small: once written, the record in the comment of an empty archive stands where it
    // says its empty directory is, its comment ending at the end of the file.
    std::string linesUp = ownEndRecord;
    Patch16(linesUp, 8, 0);
    Patch16(linesUp, 10, 0);
    Patch32(linesUp, 12, 0);
    Patch32(linesUp, 16, CommentLandsAt({}, 22));
    // The same, its comment length running past the end of the file, as the fuzzer had it.
    std::string runsPast = linesUp;
    Patch16(runsPast, 20, 300);
    struct Case {
        const char* what;
        std::vector<FixtureEntry> entries;
        std::string comment;
    } cases[] = {
        {"a signature inside", one, "made with " + signature + "\x01 in its comment"},
        {"a signature at its end", one, "ends in " + signature},
        {"the archive's own end record", one, ownEndRecord},
        {"an end record that lines up once written", {}, linesUp},
        {"an end record that lines up, its comment past the end", {}, runsPast},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BuildStoredArchive(archive, k.entries, k.comment);
        const std::string before = ReadAll(archive);
        TZipReader old;
        old.SetZipName(archive);
        old.OpenArchive();
        ASSERT_EQ(HexOf(old.ReadArchiveComment()), HexOf(k.comment));
        zip.SetZipName("");
        ASSERT_EQ(Zip(archive, {"new.txt"}), 1);

        const std::string after = ReadAll(archive);
        TZipReader now;
        now.SetZipName(archive);
        now.OpenArchive();
        EXPECT_FALSE(now.ScannedLocalHeaders());
        EXPECT_EQ(now.EndCentral().ZipCommentOffset, after.size() - k.comment.size());
        EXPECT_EQ(HexOf(now.ReadArchiveComment()), HexOf(k.comment));
        ASSERT_EQ(now.EntryCount(), old.EntryCount() + 1);
        for (int i = 0; i < old.EntryCount(); ++i) {
            EXPECT_EQ(now.Entry(i).FullName(), old.Entry(i).FullName());
            EXPECT_TRUE(RawEntry(after, now.Entry(i)) == RawEntry(before, old.Entry(i)));
        }
        Names names;
        for (const FixtureEntry& e : k.entries) names.push_back(e.name);
        names.push_back("new.txt");
        EXPECT_TRUE(ToolsAccept(archive, SevenZip, names));
        EXPECT_TRUE(Leftovers(dir.Dir()).empty());
    }
}

TEST_F(CommentUpdate, CommentThatWouldReadAsTheArchiveIsRefused) {
    // The comment holds a central header and, after it, an end record whose directory is that
    // header. In the old archive the record gives an offset past the header and so is not
    // taken; once the comment has moved, that offset lies before it and nothing tells the two
    // records apart but that the one in the comment is nearer the end, where readers look first.
    MemoryStream header;
    TZipHeaderInfo central;
    central.SetFilename("ghost.txt");
    central.SaveCentralToStream(header);
    const std::string ghost = header.Bytes();
    const std::size_t length = ghost.size() + 22;
    std::string record = ownEndRecord;
    Patch32(record, 12, static_cast<std::uint32_t>(ghost.size()));
    Patch32(record, 16, CommentLandsAt(one, length));
    BuildStoredArchive(archive, one, ghost + record);
    TZipReader old;
    old.SetZipName(archive);
    old.OpenArchive();
    ASSERT_EQ(old.ReadArchiveComment().size(), length);
    zip.SetZipName("");
    ExpectFailedUpdateLeavesArchive<EZipFormatError>(
        [&] { return Zip(archive, {"new.txt"}); }, archive,
        "The archive comment of \"" + archive +
            "\" holds an end record that zip readers would take for the archive's own; the "
            "archive was left as it was");

    // A comment set by the handler is searched the same way. A signature in it is kept, and so
    // is a comment of the longest length the format allows.
    const std::string fresh = dir.Path("new.zip");
    for (const std::string& comment : {"set with " + signature, std::string(65535, 'c')}) {
        zip.OnStartZipInfo = [&](TZipWriter&, int, std::int64_t, TEndCentral& end, bool&) {
            end.SetZipComment(comment);
        };
        ASSERT_EQ(Zip(fresh, {"new.txt"}), 1);
        TZipReader written;
        written.SetZipName(fresh);
        written.OpenArchive();
        EXPECT_TRUE(written.ReadArchiveComment() == comment);
        // Python takes the signature in the comment for the end record (see zip-writing.md).
        if (comment.find(signature) == std::string::npos) {
            EXPECT_TRUE(ReadersAccept(fresh, {{"new.txt", "added"}}, comment));
        }
        std::filesystem::remove(fresh);
    }
}

// A file stream that refuses the Nth write, or any byte past a limit.
class FaultyStream : public TBufferedFileStream {
public:
    FaultyStream(const std::string& path, int failAt)
        : TBufferedFileStream(path, fmCreate), failAt_(failAt) {}
    std::size_t Write(const void* buffer, std::size_t count) override {
        if (++writes_ == failAt_) return 0;
        return TBufferedFileStream::Write(buffer, count);
    }

private:
    int failAt_;
    int writes_ = 0;
};

class FaultyWriter : public TZipWriter {
public:
    int failAt = 0;

protected:
    std::unique_ptr<TBufferStream> CreateOutputStream(const std::string& path) override {
        return std::make_unique<FaultyStream>(path, failAt);
    }
};

TEST_F(ZipUpdate, WriteFailingAtEveryPointLeavesTheArchiveAsItWas) {
    Put("a.txt", std::string(3000, 'a'));
    Put("b.bin", Pseudorandom(5000, 3));
    Put("c.txt", "");
    const std::string archive = rel + "f.zip";
    const std::string fresh = rel + "new.zip";
    ASSERT_EQ(Zip(archive, {"a.txt", "b.bin", "c.txt"}), 3);
    Put("d.txt", "added");

    for (const std::string& target : {archive, fresh}) {
        SCOPED_TRACE(target);
        FaultyWriter writer;
        writer.SetRootDir(rel);
        writer.SetZipAction(zaReplace);
        writer.SetZipName(target);
        int failures = 0;
        for (writer.failAt = 1; writer.failAt < 1000; ++writer.failAt) {
            const std::string before = files::FileExists(target) ? ReadAll(target) : std::string();
            writer.FilesList() = {"b.bin", "d.txt"};
            try {
                writer.ZipFiles();
                break;
            } catch (const EStreamError&) {
                ++failures;
            }
            EXPECT_EQ(files::FileExists(target), target == archive);
            if (target == archive) {
                ASSERT_TRUE(ReadAll(target) == before) << "write " << writer.failAt;
            }
            ASSERT_TRUE(Leftovers(rel).empty()) << "write " << writer.failAt;
            ASSERT_EQ(writer.EntryCount(), target == archive ? 3 : 0);
        }
        EXPECT_GT(failures, 5);
        if (target == archive)
            EXPECT_TRUE(ReadersAccept(target, {{"a.txt", std::string(3000, 'a')},
                                               {"b.bin", Pseudorandom(5000, 3)},
                                               {"c.txt", ""},
                                               {"d.txt", "added"}}));
        else
            EXPECT_TRUE(
                ReadersAccept(target, {{"b.bin", Pseudorandom(5000, 3)}, {"d.txt", "added"}}));
    }
}

TEST_F(ZipUpdate, ArchiveThatCannotBeMadeDurableOrRenamedIsLeftAsItWas) {
    Put("a.txt", "a");
    Put("b.txt", "b");
    const std::string archive = rel + "s.zip";
    ASSERT_EQ(Zip(archive, {"a.txt"}), 1);
    const std::string before = ReadAll(archive);
    static files::TAtomicStep failing;
    for (const files::TAtomicStep step :
         {files::TAtomicStep::Create, files::TAtomicStep::Flush, files::TAtomicStep::Rename}) {
        SCOPED_TRACE(int(step));
        failing = step;
        files::SetAtomicFaultHook(
            [](files::TAtomicStep step, const std::string&) { return step == failing; });
        EXPECT_THROW(Zip(archive, {"a.txt", "b.txt"}), Exception);
        files::SetAtomicFaultHook(nullptr);
        EXPECT_TRUE(ReadAll(archive) == before);
        EXPECT_EQ(zip.EntryCount(), 1);
        EXPECT_TRUE(Leftovers(rel).empty());
    }
}

#ifndef _WIN32
TEST_F(ZipUpdate, SourceThatCannotBeReadEndsTheUpdate) {
    // /proc/self/mem opens, but reading its first page fails.
    Put("a.txt", "a");
    const std::string archive = rel + "r.zip";
    ASSERT_EQ(Zip(archive, {"a.txt"}), 1);
    ExpectFailedUpdateLeavesArchive<EInOutError>(
        [&] {
            return Zip(archive, {"a.txt", "/proc/self/mem"});
        },
        archive, "/proc/self/mem");
    ExpectFailedUpdateLeavesArchive<EInOutError>(
        [&] { return Zip(rel + "new.zip", {"/proc/self/mem"}); }, rel + "new.zip", "");
}

TEST_F(ZipUpdate, FullDiskNamesTheArchiveAndTheReasonAndLeavesItAsItWas) {
    Put("a.txt", "a");
    Put("big.bin", Pseudorandom(3 << 20, 9));
    const std::string archive = rel + "d.zip";
    ASSERT_EQ(Zip(archive, {"a.txt"}), 1);
    const std::string before = ReadAll(archive);
    for (const std::string& target : {archive, rel + "new.zip"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The disk is full once the file reaches 1 MiB.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
            int status = 3;
            try {
                Zip(target, {"a.txt", "big.bin"});
                status = 1;
            } catch (const EInOutError& e) {
                const std::string message = e.what();
                status =
                    message == "Cannot write \"" + target + "\": " + std::strerror(EFBIG) ? 0 : 4;
            } catch (...) {
                status = 2;
            }
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure, 2: another error, 4: another message";
    }
    EXPECT_TRUE(ReadAll(archive) == before);
    EXPECT_FALSE(files::FileExists(rel + "new.zip"));
    EXPECT_TRUE(Leftovers(rel).empty());
}
#endif

}  // namespace
