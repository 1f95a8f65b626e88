// The library's CRC-32 must give zlib's values, whole or in pieces. The CRC-keeping file stream:
// its CRC must be that of the file as it ends up on disk, whatever the order of the writes, and
// the zip writer's output through it must carry the CRC a reader of the finished zip computes.
#include <gtest/gtest.h>

#include <random>

#include "ZipWriterTestSupport.h"
#include "zip/Crc32.h"
#include "zip/Crc32FileStream.h"

using namespace ziptest;

namespace {

std::uint32_t Crc32OfText(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(Crc32Update, AgreesWithZlibWholeAndInPieces) {
    const std::string random = Pseudorandom(5000, 11);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"one byte", "\xA5"}, {"random bytes", random}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Crc32Update(0, c.bytes.data(), c.bytes.size()), Crc32OfText(c.bytes));
    }
    // Carried on from a CRC so far, split at an odd offset.
    const std::uint32_t head = Crc32Update(0, random.data(), 1237);
    EXPECT_EQ(Crc32Update(head, random.data() + 1237, random.size() - 1237), Crc32OfText(random));
}

TEST(Crc32FileStream, CrcFollowsAppendsOverwritesAndGaps) {
    ScratchDir dir;
    // Each pattern is a list of (position, length) writes of fresh random bytes.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::size_t>> writes;
    } cases[] = {
        {"appends only", {{0, 100}, {100, 20000}, {20100, 5}}},
        {"a header rewritten after its data, as the zip writer does",
         {{0, 46}, {46, 30000}, {0, 46}, {30046, 22}}},
        {"an overwrite that runs past the end", {{0, 1000}, {900, 500}}},
        {"an overwrite inside the first buffer, before anything reached the file",
         {{0, 50}, {10, 5}}},
        {"a seek past the end leaves zeros", {{0, 10}, {9000, 10}}},
        {"many overwrites spread over a large file",
         {{0, 300000}, {5, 7}, {123456, 9000}, {299990, 30}, {8191, 2}}},
    };
    std::mt19937 gen(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path("out.bin");
        std::uint32_t crc = 1;
        {
            TCrc32FileStream out(path, fmCreate, crc);
            EXPECT_EQ(crc, 0u);
            for (const auto& [at, length] : c.writes) {
                std::string bytes(length, '\0');
                for (char& b : bytes) b = static_cast<char>(gen());
                out.SetPosition(at);
                out.WriteBuffer(bytes.data(), bytes.size());
            }
            ASSERT_TRUE(out.Flush());
        }
        EXPECT_EQ(crc, Crc32OfText(ReadAll(path)));
    }
}

TEST(Crc32FileStream, WriterOutputCarriesTheZipsCrc) {
    ScratchDir dir;
    dir.Write("vol.a01", Pseudorandom(200000, 3));
    dir.Write("notes.nfo", std::string(5000, 'n'));
    dir.Write("file_id.diz", "Some.Game [01/02]\r\n");
    TZipWriter writer;  // keeping the CRC of the zip's bytes, as the outer build's does
    writer.SetKeepOutputCrc(true);
    writer.SetRootDir(dir.Dir());
    writer.SetZipAction(zaReplace);
    const std::string archive = dir.Path("rel01.zip");
    writer.SetZipName(archive);
    writer.FilesList() = {"vol.a01", "notes.nfo", "file_id.diz"};
    ASSERT_EQ(writer.ZipFiles(), 3);
    EXPECT_EQ(writer.OutputCrc(), Crc32OfText(ReadAll(archive)));

    // An update copies the old entries over raw and replaces one.
    dir.Write("notes.nfo", std::string(7000, 'm'));
    writer.FilesList() = {"notes.nfo"};
    ASSERT_EQ(writer.ZipFiles(), 1);
    EXPECT_EQ(writer.OutputCrc(), Crc32OfText(ReadAll(archive)));
    EXPECT_TRUE(ReadersAccept(archive, {{"vol.a01", Pseudorandom(200000, 3)},
                                        {"notes.nfo", std::string(7000, 'm')},
                                        {"file_id.diz", "Some.Game [01/02]\r\n"}}));
}

}  // namespace
