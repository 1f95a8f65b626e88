// The compressor on its own: stored fallback, effort bits, text mark, piece sizes, stretches
// written as stored blocks, and that the output always inflates back to the input; then in
// archives the writer makes, against plain zlib's size and through the readers users have.
#include <gtest/gtest.h>
#include <zlib.h>

#include <iostream>
#include <stdexcept>

#include "ZipWriterTestSupport.h"
#include "zip/Deflate.h"

namespace {

using ziptest::Pseudorandom;

struct Result {
    TZipHeaderInfo entry;
    std::uint64_t size = 0;
    std::string output;
    std::size_t largestWrite = 0;
    std::size_t writes = 0;
    std::vector<std::size_t> requests;
};

// Compresses `input`, delivering at most `piece` bytes per read (the compressor asks for more).
Result Compress(TDeflater& deflater, const std::string& input,
                std::size_t piece = TDeflater::InputPiece) {
    Result r;
    r.entry.InternalAttributes = 2;  // as the writer prepares it
    std::size_t at = 0;
    r.size = deflater.Compress(
        r.entry,
        [&](void* buffer, std::size_t count) {
            r.requests.push_back(count);
            const std::size_t n = std::min({count, piece, input.size() - at});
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

// Plain zlib's raw deflate of `input` in one call, with the compressor's window and memory level.
std::string ZlibDeflate(int level, const std::string& input) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, input.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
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

// Lines of words drawn at random: compresses about as well as release notes do.
std::string WordText(std::size_t size, unsigned seed) {
    static const char* const words[] = {"release", "volume", "archive", "notes", "install",
                                        "the",     "disk",   "of",      "and",   "setup",
                                        "version", "files",  "program", "to",    "a"};
    std::mt19937 gen(seed);
    std::string text;
    while (text.size() < size) {
        for (unsigned n = 4 + gen() % 10; n != 0; --n) (text += words[gen() % 15]) += ' ';
        text += "\r\n";
    }
    text.resize(size);
    return text;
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

    // Text after a stretch written as stored blocks is compressed with level 0's tuning again.
    const std::string mixed = Pseudorandom(2 << 20, 6) + input;
    const Result mixedZero = Compress(0, mixed);
    EXPECT_EQ(Inflate(mixedZero.output), mixed);
    EXPECT_NE(mixedZero.output, Compress(1, mixed).output);
}

TEST(Deflate, StretchesThatDoNotShrinkAreStoredAndTheLevelReturnsWhereDataCompresses) {
    const std::string random = Pseudorandom(2 << 20, 7);
    const std::string text = WordText(2 << 20, 8);
    for (int level : {0, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TDeflater deflater(level);
        for (const std::string& input : {random + text, text + random}) {
            const Result r = Compress(deflater, input);
            EXPECT_EQ(Inflate(r.output), input);
            EXPECT_EQ(r.entry.CompressionMethod, 8);
            EXPECT_LE(r.largestWrite, 1024u);
            // The random part costs its bytes and block headers, the text what zlib makes of
            // it and at most one stored stretch more, held until the next probe.
            const std::size_t textAlone = ZlibDeflate(level == 0 ? 1 : level, text).size();
            EXPECT_LT(r.size, random.size() + textAlone + TDeflater::StoredStretch);
        }
        // The reads may end anywhere inside a stretch: the same data, read in odd pieces,
        // makes the same entry byte for byte.
        const std::string input = random + text;
        const Result aligned = Compress(deflater, input);
        for (std::size_t piece : {5000, 32767, 1})
            EXPECT_TRUE(Compress(deflater, input, piece).output == aligned.output) << piece;

        // An entry that ended among stored blocks leaves the next one at the chosen level:
        // it comes out as a fresh compressor makes it.
        Compress(deflater, random);
        const std::string small = WordText(100000, 9);
        EXPECT_EQ(Compress(deflater, small).output, Compress(level, small).output);
    }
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

// Inputs for the whole road: written into a zip by the writer at level 6, read back by every
// reader and held against plain zlib's raw deflate of the same bytes.
TEST(Deflate, ArchivesOfEveryKindOfInputReadBackAndAreAsSmallAsZlibMakesThem) {
    constexpr std::size_t MiB = 1 << 20;
    const std::size_t probe = TDeflater::ProbeBytes;
    struct Case {
        const char* name;
        std::string data;
        double
            slack;  // what it may cost beyond zlib's output (and 16 bytes), as a share of the input
    };
    const Case cases[] = {
        {"random", Pseudorandom(4 * MiB, 21), 0.0001},
        {"text", WordText(4 * MiB, 22), 0.0005},
        // The text's first bytes may fall into a stored stretch, the rest is compressed.
        {"random then text", Pseudorandom(MiB, 23) + WordText(3 * MiB, 24), 0.01},
        {"text then random", WordText(3 * MiB, 25) + Pseudorandom(MiB, 26), 0.0005},
        {"empty", "", 0},
        {"one byte", "x", 0},
        {"one probe of random", Pseudorandom(probe, 27), 0},
        {"one probe of text", WordText(probe, 28), 0},
        {"one probe and a byte", Pseudorandom(probe + 1, 29), 0},
    };
    std::cout << "[   SIZE   ] input, its size, zlib -6, this compressor (bytes, ratio)\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ziptest::ScratchDir dir;
        dir.Write("data.bin", c.data);
        TZipWriter zip;
        zip.SetZipAction(zaReplace);
        zip.SetRootDir(dir.Dir());
        zip.SetPackLevel(6);
        const std::string archive = dir.Path("case.zip");
        zip.SetZipName(archive);
        zip.FilesList().push_back("data.bin");
        ASSERT_EQ(zip.ZipFiles(), 1);
        EXPECT_TRUE(ziptest::ReadersAccept(archive, {{"data.bin", c.data}}));
        if (ziptest::HaveTool("bsdtar")) {
            EXPECT_TRUE(ziptest::Run("bsdtar -xOf " + ziptest::Quote(archive) + " | cmp -s - " +
                                     ziptest::Quote(dir.Path("data.bin"))))
                << "bsdtar does not extract the entry's bytes";
        }

        TZipReader reader;
        reader.SetZipName(archive);
        reader.OpenArchive();
        ASSERT_EQ(reader.EntryCount(), 1);
        const std::uint32_t ours = reader.Entry(0).CompressedSize;
        const std::size_t zlib = ZlibDeflate(6, c.data).size();
        std::cout << "[   SIZE   ] " << c.name << ": " << c.data.size() << ", " << zlib << ", "
                  << ours << " (" << static_cast<double>(ours) / static_cast<double>(zlib) << ")\n";
        EXPECT_LE(ours, zlib + 16 +
                            static_cast<std::size_t>(c.slack * static_cast<double>(c.data.size())));
        // Whatever is too small to be judged in stretches comes out as zlib makes it, or
        // stored whole where that is no larger.
        if (c.data.size() <= probe && reader.Entry(0).CompressionMethod == 8) {
            EXPECT_EQ(ours, zlib);
        }
    }
}

}  // namespace
