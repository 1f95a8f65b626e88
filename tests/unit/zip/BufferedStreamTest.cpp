// The buffered file stream: reads and writes through its buffer, seeks outside it that write out
// pending bytes, and the errors the zip code relies on.
#include <gtest/gtest.h>

#include "ZipTestSupport.h"
#include "platform/Exception.h"
#include "zip/BufferedStream.h"

TEST(BufferedStream, WritesSeeksBackAndRewritesLikeTheZipWriter) {
    ziptest::ScratchDir dir;
    const std::string path = dir.Path("out.bin");
    // The header rewritten within the buffer, and after the buffer went to the file.
    for (const std::size_t size : {std::size_t{100}, 3 * TBufferStream::BufferSize + 123}) {
        const std::string data = ziptest::Pseudorandom(size, 1);
        {
            TBufferedFileStream out(path, fmCreate);
            out.WriteBuffer("HEADER", 6);
            out.WriteBuffer(data.data(), data.size());
            EXPECT_EQ(out.Size(), 6 + data.size());  // counts bytes not yet written out
            EXPECT_EQ(out.Seek(0, soEnd), 6 + data.size());
            const std::uint64_t end = out.Position();
            out.SetPosition(0);
            out.WriteBuffer("header", 6);
            out.SetPosition(end);
            out.WriteBuffer("!", 1);
        }
        EXPECT_EQ(ziptest::ReadAll(path), "header" + data + "!");
    }
}

TEST(BufferedStream, ReadsByteByByteAndInLargePieces) {
    ziptest::ScratchDir dir;
    const std::string data = ziptest::Pseudorandom(2 * TBufferStream::BufferSize + 77, 2);
    const std::string path = dir.Write("in.bin", data);
    TBufferedFileStream in(path, fmOpenReadDenyWrite);
    EXPECT_EQ(in.Size(), data.size());
    std::string bytes;
    char c;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(in.Read(&c, 1), 1u);
        bytes += c;
    }
    std::string rest(data.size(), '\0');
    rest.resize(in.Read(rest.data(), rest.size()));  // asks for more than is left
    EXPECT_EQ(bytes + rest, data);
    EXPECT_EQ(in.Read(&c, 1), 0u);

    // Back inside what was read, and forward past the end.
    in.Seek(-10, soEnd);
    ASSERT_EQ(in.Read(&c, 1), 1u);
    EXPECT_EQ(c, data[data.size() - 10]);
    in.SetPosition(data.size() + 5);
    EXPECT_EQ(in.Read(&c, 1), 0u);
    EXPECT_THROW(in.ReadBuffer(&c, 1), EStreamError);
}

TEST(BufferedStream, SeekErrorsAndOpenErrors) {
    ziptest::ScratchDir dir;
    TBufferedFileStream out(dir.Path("f"), fmCreate);
    try {
        out.Seek(0, static_cast<TSeekOrigin>(7));
        ADD_FAILURE() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Invalid seek origin (7)");
    }
    EXPECT_THROW(out.Seek(-1, soBeginning), EStreamError);
    EXPECT_THROW(TBufferedFileStream(dir.Path("missing"), fmOpenReadShared), EFOpenError);
    EXPECT_THROW(TBufferedFileStream(dir.Path("no/such/folder/f"), fmCreate), EFCreateError);
}

#ifndef _WIN32
TEST(BufferedStream, FailingToWriteOutBeforeASeekIsASeekError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
    TBufferedFileStream full("/dev/full", fmCreate);
    full.WriteBuffer("abc", 3);
    // Within the buffer nothing is written out yet.
    EXPECT_EQ(full.Seek(0, soCurrent), 3u);
    EXPECT_EQ(full.Seek(0, soBeginning), 0u);
    EXPECT_EQ(full.Seek(0, soEnd), 3u);
    try {
        full.SetPosition(TBufferStream::BufferSize + 1);
        ADD_FAILURE() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Seek error");
    }
}
#endif
