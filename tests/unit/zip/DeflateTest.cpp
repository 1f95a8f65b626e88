// The compressor on its own: stored fallback, effort bits, text mark, piece sizes, and that the
// output always inflates back to the input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>

#include "ZipTestSupport.h"
#include "zip/Deflate.h"

namespace {

struct Result {
    TZipHeaderInfo entry;
    std::uint64_t size = 0;
    std::string output;
    std::size_t largestWrite = 0;
    std::size_t writes = 0;
    std::vector<std::size_t> requests;
};

Result Compress(TDeflater& deflater, const std::string& input) {
    Result r;
    r.entry.InternalAttributes = 2;  // as the writer prepares it
    std::size_t at = 0;
    r.size = deflater.Compress(
        r.entry,
        [&](void* buffer, std::size_t count) {
            r.requests.push_back(count);
            const std::size_t n = std::min(count, input.size() - at);
            std::memcpy(buffer, input.data() + at, n);
            at += n;
            return n;
        },
        [&](const void* buffer, std::size_t count) {
            r.output.append(static_cast<const char*>(buffer), count);
            r.largestWrite = std::max(r.largestWrite, count);
            ++r.writes;
        });
    return r;
}

Result Compress(int level, const std::string& input) {
    TDeflater deflater(level);
    return Compress(deflater, input);
}

std::string Inflate(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int code = Z_OK;
    while (code == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        code = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    EXPECT_EQ(code, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes left after the end of the deflate data";
    inflateEnd(&z);
    return out;
}

std::string Text(std::size_t size) {
    static const std::string words[] = {"release ", "volume ", "archive ", "notes\r\n",
                                        "the ",     "disk ",   "of "};
    std::string text;
    for (unsigned i = 0; text.size() < size; i = i * 7 + 3) text += words[i % 7];
    text.resize(size);
    return text;
}

TEST(Deflate, EmptyEntryIsStoredWithSizeZeroAndMarkedText) {
    const Result r = Compress(6, "");
    EXPECT_EQ(r.entry.CompressionMethod, 0);
    EXPECT_EQ(r.size, 0u);
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(r.entry.InternalAttributes, 1);
    EXPECT_EQ(r.entry.GeneralPurposeFlags, 0);
}

TEST(Deflate, SmallIncompressibleEntryIsStoredUnchangedInOnePiece) {
    const std::string input = ziptest::Pseudorandom(1000, 1);
    const Result r = Compress(6, input);
    EXPECT_EQ(r.entry.CompressionMethod, 0);
    EXPECT_EQ(r.size, 1000u);
    EXPECT_EQ(r.output, input);
    EXPECT_EQ(r.writes, 1u);
}

TEST(Deflate, LargeIncompressibleEntrySpansBlocksAndStaysDeflated) {
    const std::string input = ziptest::Pseudorandom(1 << 20, 2);
    const Result r = Compress(6, input);
    EXPECT_EQ(r.entry.CompressionMethod, 8);
    EXPECT_GT(r.size, input.size());
    EXPECT_LT(r.size, input.size() + input.size() / 100);
    EXPECT_EQ(r.size, r.output.size());
    EXPECT_EQ(Inflate(r.output), input);
    EXPECT_EQ(r.entry.InternalAttributes, 0);
    // Input is asked for in 32 KiB pieces, output handed on in at most 1 KiB.
    EXPECT_EQ(r.requests.front(), 32768u);
    EXPECT_LE(r.largestWrite, 1024u);
}

TEST(Deflate, EffortBitsFollowTheLevelAndEveryLevelRoundTrips) {
    const std::uint16_t expectedFlags[10] = {4, 4, 4, 0, 0, 0, 0, 0, 2, 2};
    const std::string input = Text(200000);  // several blocks
    const std::string small = Text(5000);    // one block, compressible
    for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        for (const std::string* data : {&input, &small}) {
            const Result r = Compress(level, *data);
            EXPECT_EQ(r.entry.GeneralPurposeFlags, expectedFlags[level]);
            EXPECT_EQ(r.entry.CompressionMethod, 8);
            EXPECT_EQ(r.entry.InternalAttributes, 1);
            EXPECT_EQ(r.size, r.output.size());
            EXPECT_LT(r.size, data->size() / 2);
            EXPECT_LE(r.largestWrite, 1024u);
            EXPECT_EQ(Inflate(r.output), *data);
        }
    }
}

TEST(Deflate, EffortBitsStayWhenTheEntryIsStored) {
    EXPECT_EQ(Compress(1, "").entry.GeneralPurposeFlags, 4);
    EXPECT_EQ(Compress(9, ziptest::Pseudorandom(100, 3)).entry.GeneralPurposeFlags, 2);
}

TEST(Deflate, LevelZeroTakesFirstMatchesButStillCompresses) {
    const std::string input = Text(300000);
    const Result zero = Compress(0, input);
    const Result one = Compress(1, input);
    EXPECT_EQ(Inflate(zero.output), input);
    EXPECT_NE(zero.output, one.output) << "level 0 must not be plain level 1";
}

TEST(Deflate, TheBeginningDecidesTheTextMark) {
    std::string binaryFirst = ziptest::Pseudorandom(32768, 4);
    for (char& c : binaryFirst) c = static_cast<char>(c | 0x80);
    binaryFirst += Text(500000);
    EXPECT_EQ(Compress(6, binaryFirst).entry.InternalAttributes, 0);

    std::string textFirst = Text(40000) + ziptest::Pseudorandom(500000, 5);
    EXPECT_EQ(Compress(6, textFirst).entry.InternalAttributes, 1);

    // One binary byte in four text bytes is still text; one more tips it.
    const std::string fifth = std::string(400, 'a') + std::string(100, '\x01');
    EXPECT_EQ(Compress(6, fifth).entry.InternalAttributes, 1);
    EXPECT_EQ(Compress(6, fifth + '\x02').entry.InternalAttributes, 0);
}

TEST(Deflate, MarkIsLeftAloneWhenAlreadyKnown) {
    TDeflater deflater(6);
    TZipHeaderInfo entry;
    entry.InternalAttributes = 1;
    deflater.Compress(
        entry, [](void*, std::size_t) { return std::size_t{0}; }, [](const void*, std::size_t) {});
    EXPECT_EQ(entry.InternalAttributes, 1);
}

TEST(Deflate, ErrorsPassThroughAndTheNextEntryStartsClean) {
    TDeflater deflater(6);
    const std::string input = Text(400000);
    TZipHeaderInfo entry;
    std::size_t at = 0;
    const auto read = [&](void* buffer, std::size_t count) {
        const std::size_t n = std::min(count, input.size() - at);
        std::memcpy(buffer, input.data() + at, n);
        at += n;
        return n;
    };
    EXPECT_THROW(
        deflater.Compress(entry, read,
                          [](const void*, std::size_t) { throw std::runtime_error("disk full"); }),
        std::runtime_error);
    at = 0;
    EXPECT_THROW(
        deflater.Compress(
            entry, [](void*, std::size_t) -> std::size_t { throw std::runtime_error("read"); },
            [](const void*, std::size_t) {}),
        std::runtime_error);
    const Result r = Compress(deflater, input);
    EXPECT_EQ(Inflate(r.output), input);
    const Result small = Compress(deflater, "short text");
    EXPECT_EQ(small.entry.CompressionMethod, 0);
    EXPECT_EQ(small.output, "short text");
}

}  // namespace
