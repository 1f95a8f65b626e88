#include "zip/ZipTest.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "zip/BufferedStream.h"
#include "zip/Crc32.h"
#include "zip/LittleEndian.h"
#include "zip/ZipReader.h"

namespace {

constexpr std::size_t Block = 256 * 1024;

// Reads the archive front to back and keeps the CRC-32 of every byte on the way, so the file's
// own CRC costs no second read. A read before the front (entries that overlap) seeks aside.
class TArchiveCursor {
public:
    explicit TArchiveCursor(const std::string& path)
        : stream_(path, fmOpenReadShared), size_(stream_.Size()), scratch_(Block) {}

    std::uint64_t Size() const { return size_; }

    // Reads `count` bytes at `offset`, which the caller has checked lie inside the file.
    void ReadAt(std::uint64_t offset, unsigned char* out, std::size_t count) {
        if (offset < front_) {
            stream_.SetPosition(offset);
            stream_.ReadBuffer(out, count);
            stream_.SetPosition(front_);
            return;
        }
        SkipTo(offset);
        stream_.ReadBuffer(out, count);
        Count(out, count);
    }

    std::uint32_t FileCrc32() {
        SkipTo(size_);
        return crc_;
    }

private:
    void SkipTo(std::uint64_t offset) {
        while (front_ < offset) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(offset - front_, Block));
            stream_.ReadBuffer(scratch_.data(), n);
            Count(scratch_.data(), n);
        }
    }
    void Count(const unsigned char* bytes, std::size_t count) {
        crc_ = Crc32Update(crc_, bytes, count);
        front_ += count;
    }

    TBufferedFileStream stream_;
    std::uint64_t size_;
    std::uint64_t front_ = 0;  // bytes read in order from the start, all counted in crc_
    std::uint32_t crc_ = 0;
    std::vector<unsigned char> scratch_;
};

// Raw inflate and its buffers for one archive at a time, reset for each entry.
class TInflater {
public:
    TInflater() : in(Block), out(Block) {
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw EAssertionFailed("zlib cannot inflate");
    }
    ~TInflater() { inflateEnd(&z_); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    z_stream& Stream() { return z_; }

    std::vector<unsigned char> in, out;

private:
    z_stream z_{};
};

// Decompresses one entry whose data begins at `dataStart`; the problem's text, or empty. The
// bytes go to `kept` when it is given.
std::string TestEntry(TArchiveCursor& cursor, TInflater& inflater, const TZipHeaderInfo& entry,
                      std::uint64_t dataStart, std::string* kept) {
    std::vector<unsigned char>& in = inflater.in;
    std::vector<unsigned char>& out = inflater.out;
    z_stream& z = inflater.Stream();
    inflateReset(&z);
    std::uint64_t left = entry.CompressedSize, produced = 0;
    std::uint32_t crc = 0;
    bool ended = false;
    const auto take = [&](const unsigned char* bytes, std::size_t count) {
        crc = Crc32Update(crc, bytes, count);
        produced += count;
        if (kept) kept->append(reinterpret_cast<const char*>(bytes), count);
    };
    for (std::uint64_t at = dataStart; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, Block));
        cursor.ReadAt(at, in.data(), n);
        at += n;
        left -= n;
        if (entry.CompressionMethod == 0) {
            take(in.data(), n);
            continue;
        }
        if (ended) continue;  // bytes after the end of the deflate data still count in the file
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return std::string("the compressed data is damaged (") +
                       (z.msg ? z.msg : "zlib error " + std::to_string(status)) + ")";
            take(out.data(), out.size() - z.avail_out);
            ended = status == Z_STREAM_END;
        } while (!ended && (z.avail_in > 0 || z.avail_out == 0));
    }
    if (entry.CompressionMethod == 8 && !ended) return "the compressed data ends too early";
    if (produced != entry.UncompressedSize)
        return std::to_string(produced) + " bytes, the archive says " +
               std::to_string(entry.UncompressedSize);
    if (crc != entry.Crc32)
        return "CRC-32 is " + Crc32Text(crc) + ", the archive says " + Crc32Text(entry.Crc32);
    return {};
}

// What the local header at `h` (the name after it at `nameAt`) says otherwise than the central
// record: readers that go by the local headers, as streaming ones do, see another entry there.
// Sizes and CRC-32 are compared only where the local header holds them (no data descriptor).
std::string CompareLocalHeader(TArchiveCursor& cursor, const TZipHeaderInfo& entry,
                               const unsigned char* h, std::uint64_t nameAt) {
    const std::string stored = entry.StoredName();
    std::string name(le::Get16(h + 26), '\0');
    cursor.ReadAt(nameAt, reinterpret_cast<unsigned char*>(name.data()), name.size());
    if (name != stored) return "its local header names it \"" + name + "\"";
    if (le::Get16(h + 8) != entry.CompressionMethod)
        return "its local header gives compression method " + std::to_string(le::Get16(h + 8)) +
               ", the central directory " + std::to_string(entry.CompressionMethod);
    if (le::Get16(h + 6) & gpDataDescriptor) return {};
    if (le::Get32(h + 14) != entry.Crc32)
        return "its local header gives the CRC-32 " + Crc32Text(le::Get32(h + 14)) +
               ", the central directory " + Crc32Text(entry.Crc32);
    if (le::Get32(h + 18) != entry.CompressedSize || le::Get32(h + 22) != entry.UncompressedSize)
        return "its local header gives " + std::to_string(le::Get32(h + 18)) + " bytes for " +
               std::to_string(le::Get32(h + 22)) + ", the central directory " +
               std::to_string(entry.CompressedSize) + " for " +
               std::to_string(entry.UncompressedSize);
    return {};
}

std::string EntriesCounted(std::uint64_t counted, std::uint64_t held) {
    return "the end record counts " + std::to_string(counted) +
           " entries, the central directory holds " + std::to_string(held);
}

// Where the entry's data begins, after its local header; the problem's text when there is none.
// `differs` gets what the local header says otherwise than the central record.
std::string FindData(TArchiveCursor& cursor, const TZipHeaderInfo& entry, std::uint64_t& start,
                     std::string& differs) {
    const std::uint64_t offset = entry.RelativeOffset;
    unsigned char h[LocalHeaderFixedSize];
    if (offset + sizeof h > cursor.Size())
        return "its local header at offset " + std::to_string(offset) + " lies outside the archive";
    cursor.ReadAt(offset, h, sizeof h);
    if (le::Get32(h) != LocalHeaderSignature)
        return "there is no local header at offset " + std::to_string(offset);
    start = offset + sizeof h + le::Get16(h + 26) + le::Get16(h + 28);
    if (start + entry.CompressedSize > cursor.Size())
        return "its data runs past the end of the archive";
    differs = CompareLocalHeader(cursor, entry, h, offset + sizeof h);
    return {};
}

// The central records between `start` and `end`, counted from their own lengths; nothing when
// the bytes there are not a run of whole records.
std::optional<std::uint64_t> CountCentralRecords(TArchiveCursor& cursor, std::uint64_t start,
                                                 std::uint64_t end) {
    std::uint64_t count = 0;
    unsigned char h[CentralHeaderFixedSize];
    for (std::uint64_t at = start; at < end; ++count) {
        if (at + sizeof h > end) return std::nullopt;
        cursor.ReadAt(at, h, sizeof h);
        if (le::Get32(h) != CentralHeaderSignature) return std::nullopt;
        at += sizeof h + le::Get16(h + 28) + le::Get16(h + 30) + le::Get16(h + 32);
    }
    return count;
}

void TestEntries(const std::string& path, const std::string& keepEntry, TZipTestResult& result) {
    TZipReader reader;
    reader.SetDoProcessMessages(false);  // it may run on a worker thread
    reader.SetIncompleteZipMode(izAssumeMulti);
    reader.SetZipName(path);
    try {
        reader.OpenArchive();
    } catch (const EIncompleteZip&) {
        // An empty file is named as the reader names it, not as a zip that lost its end.
        result.problems.push_back({{},
                                   TArchiveCursor(path).Size() == 0
                                       ? "it is an empty file, not a zip archive"
                                       : "the end of central directory record is missing"});
        return;
    }
    reader.CloseArchive();
    const auto problem = [&](const std::string& entry, const std::string& message) {
        result.problems.push_back({entry, message});
    };
    const TEndCentral& end = reader.EndCentral();
    if (reader.ScannedLocalHeaders())
        problem({}, "the central directory is not where the end record says");
    else if (reader.EntryCount() != end.TotalEntries)
        problem({}, EntriesCounted(end.TotalEntries, reader.EntryCount()));
    if (reader.EntryCount() == 0) problem({}, "the archive holds no entries");

    TArchiveCursor cursor(path);
    TInflater inflater;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const TZipHeaderInfo& entry = reader.Entry(i);
        const std::string name = entry.FullName();
        if (entry.CompressionMethod != 0 && entry.CompressionMethod != 8) {
            problem(name, "compression method " + std::to_string(entry.CompressionMethod) +
                              " cannot be tested");
            continue;
        }
        if (entry.GeneralPurposeFlags & 1) {
            problem(name, "it is encrypted and cannot be tested");
            continue;
        }
        std::uint64_t start = 0;
        std::string differs;
        std::string why = FindData(cursor, entry, start, differs);
        if (!differs.empty()) problem(name, differs);
        const bool keep = !keepEntry.empty() && SameTextAscii(name, keepEntry);
        std::string bytes;
        if (why.empty()) why = TestEntry(cursor, inflater, entry, start, keep ? &bytes : nullptr);
        if (!why.empty())
            problem(name, why);
        else if (keep && !result.keptEntry)
            result.keptEntry = std::move(bytes);
    }
    // The directory ends where the end record begins; its records, counted from their bytes,
    // are what a reader that goes by the directory's size lists.
    const std::uint64_t record = std::uint64_t{end.ZipCommentOffset} - EndCentralFixedSize;
    if (!reader.ScannedLocalHeaders() && reader.EntryCount() == end.TotalEntries &&
        end.CentralDirectorySize <= record)
        if (const auto held =
                CountCentralRecords(cursor, record - end.CentralDirectorySize, record);
            held && *held != end.TotalEntries)
            problem({}, EntriesCounted(end.TotalEntries, *held));
    result.fileCrc32 = cursor.FileCrc32();
}

}  // namespace

TZipTestResult TestZipArchive(const std::string& path, const std::string& keepEntry) {
    TZipTestResult result;
    try {
        TestEntries(path, keepEntry, result);
    } catch (const std::exception& e) {  // cannot be opened or read, or a format it refuses
        result.problems.push_back({{}, e.what()});
    }
    return result;
}

std::string Crc32Text(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}
