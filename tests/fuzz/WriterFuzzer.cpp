// Updates arbitrary bytes taken as an existing archive, then reads the result back strictly
// (no recovery). A failed update must leave the old bytes and no temporary file; a successful
// one must hold every entry a reader of the old bytes finds (kept byte for byte, or replaced
// by a new file), the new files, and records that agree with each other, and must not come
// from a scan that found fewer entries than the old end record lists. The first input byte
// chooses the reader's mode, the action and stored paths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>
#include <zlib.h>

#include "ZipTestSupport.h"
#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "zip/LittleEndian.h"
#include "zip/ZipWriter.h"

namespace {

struct Work {
    std::string dir = files::TempDir() + "veldrin-writer-fuzz-" + std::to_string(getpid()) + "/";
    std::string archive = dir + "archive.zip";
    std::string root = dir + "src/";
    Work() {
        std::filesystem::create_directories(root + "sub");
        ziptest::WriteAll(root + "readme.txt", "the new readme\r\n");
        ziptest::WriteAll(root + "sub/inner.txt", "new inner text, new inner text");
    }
    ~Work() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

const Work& TheWork() {
    static const Work work;
    return work;
}

// Aborts, naming the line of the check that failed.
void CheckAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) CheckAt(condition, __LINE__)

// The local extra field and the data of an entry, from its local header on.
std::string RawData(const std::string& bytes, const TZipHeaderInfo& entry) {
    const std::uint64_t at = entry.RelativeOffset;
    Check(at + 30 <= bytes.size());
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    Check(le::Get32(h) == LocalHeaderSignature);
    const std::uint64_t start = at + 30 + le::Get16(h + 26);
    const std::uint64_t length = le::Get16(h + 28) + std::uint64_t{entry.CompressedSize};
    Check(start + length <= bytes.size());
    return bytes.substr(start, length);
}

// What a local header written by the writer must agree on with its central record.
void CheckLocalMatchesCentral(const std::string& bytes, const TZipHeaderInfo& entry) {
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data() + entry.RelativeOffset);
    Check(le::Get16(h + 6) == entry.GeneralPurposeFlags &&
          le::Get16(h + 8) == entry.CompressionMethod);
    Check(le::Get32(h + 14) == entry.Crc32 && le::Get32(h + 18) == entry.CompressedSize &&
          le::Get32(h + 22) == entry.UncompressedSize && le::Get16(h + 26) == entry.FilenameLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Work& work = TheWork();
    const std::string old(reinterpret_cast<const char*>(data + 1), size - 1);
    ziptest::WriteAll(work.archive, old);
    const TIncompleteZipMode mode = (data[0] & 1) != 0 ? izAssumeBad : izAssumeMulti;

    TZipWriter zip;
    zip.SetIncompleteZipMode(mode);
    zip.SetZipAction((data[0] & 2) != 0 ? zaUpdate : zaReplace);
    zip.SetRootDir(work.root);
    if ((data[0] & 4) != 0) zip.SetRelativePaths(true);
    zip.SetDoProcessMessages(false);
    zip.SetZipName(work.archive);
    zip.FilesList() = {"readme.txt", work.root + "sub/inner.txt"};
    // Stored name (letter case aside) and CRC of each file the update adds.
    std::map<std::string, std::uint32_t> newFiles;
    for (const char* name : {"readme.txt", "sub/inner.txt"}) {
        const std::string text = ziptest::ReadAll(work.root + name);
        newFiles[LowerAscii(*zip.StoredNameOf(work.root + name))] = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    }
    int count = 0;
    try {
        count = zip.ZipFiles();
    } catch (const Exception&) {
        Check(ziptest::ReadAll(work.archive) == old);
        for (const auto& item : std::filesystem::directory_iterator(work.dir))
            Check(item.path().filename().string().find(".tmp") == std::string::npos);
        return 0;
    }

    // The old archive as the writer read it.
    ziptest::WriteAll(work.dir + "old.zip", old);
    TZipReader before;
    before.SetIncompleteZipMode(mode);
    before.SetZipName(work.dir + "old.zip");
    before.OpenArchive();
    // An update never rests on a scan that lost entries the end record lists.
    Check(!before.ScannedLocalHeaders() || !before.ListedEntries() ||
          before.EntryCount() >= *before.ListedEntries());

    TZipReader after;
    after.SetZipName(work.archive);
    after.OpenArchive();
    Check(!after.ScannedLocalHeaders());
    // The end record found is the one written, not one inside the comment.
    Check(after.EndCentral().ZipCommentOffset == zip.EndCentral().ZipCommentOffset);
    Check(after.EntryCount() == zip.EntryCount());
    Check(after.EndCentral().TotalEntries == after.EntryCount());
    const std::string bytes = ziptest::ReadAll(work.archive);

    int fresh = 0;
    int next = 0;  // the old entries are met in their order
    for (int i = 0; i < after.EntryCount(); ++i) {
        const TZipHeaderInfo& entry = after.Entry(i);
        CheckLocalMatchesCentral(bytes, entry);
        const auto added = newFiles.find(LowerAscii(entry.FullName()));
        if (added != newFiles.end() && added->second == entry.Crc32) {
            ++fresh;
            continue;
        }
        while (next < before.EntryCount() && before.Entry(next).FullName() != entry.FullName()) {
            // Only replaced entries go; a new file replaces an entry whose name differs in case.
            Check(newFiles.count(LowerAscii(before.Entry(next).FullName())) != 0);
            ++next;
        }
        Check(next < before.EntryCount());
        const TZipHeaderInfo& was = before.Entry(next++);
        Check(was.Crc32 == entry.Crc32 && was.CompressedSize == entry.CompressedSize &&
              was.UncompressedSize == entry.UncompressedSize &&
              was.CompressionMethod == entry.CompressionMethod);
        Check(RawData(old, was) == RawData(bytes, entry));
        Check(before.ReadEntryComment(next - 1) == after.ReadEntryComment(i));
    }
    // Every old entry the reader finds is there, unless a new file replaced it.
    for (; next < before.EntryCount(); ++next)
        Check(newFiles.count(LowerAscii(before.Entry(next).FullName())) != 0);
    Check(fresh == count);
    Check(before.ReadArchiveComment() == after.ReadArchiveComment());
    return 0;
}
