// Loads arbitrary bytes as an existing archive: locating the end record, reading the central
// directory or scanning local headers, every sort order, every comment. The first input byte
// chooses what happens without an end record. Bad input may raise the program's own
// exceptions; anything else (a crash, a leak, a foreign exception) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "ZipTestSupport.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "zip/ZipReader.h"

namespace {

const std::string& ArchivePath() {
    static const std::string path =
        files::TempDir() + "veldrin-reader-fuzz-" + std::to_string(getpid()) + ".zip";
    return path;
}

// A central record written from a loaded entry must read back as the same entry.
void CheckRewrite(const TZipHeaderInfo& loaded) {
    TZipHeaderInfo entry = loaded;
    ziptest::MemoryStream stream;
    entry.SaveCentralToStream(stream);
    stream.SetPosition(0);
    TZipHeaderInfo back;
    if (!back.ReadCentralFromStream(stream) || back.FullName() != entry.FullName() ||
        back.FilenameLength != entry.FilenameLength || back.CentralSize() != stream.Size())
        std::abort();
    // Names as other tools store them come back byte for byte, backslashes aside (they are
    // separators to this program).
    if (loaded.StoredName().find('\\') == std::string::npos &&
        back.StoredName() != loaded.StoredName())
        std::abort();
}

// Removes the input's file when the run ends, however it ends.
struct RemoveOnExit {
    ~RemoveOnExit() { std::remove(ArchivePath().c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const RemoveOnExit cleanup;
    if (std::FILE* f = std::fopen(ArchivePath().c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        std::abort();
    }
    TZipReader reader;
    reader.SetZipName(ArchivePath());
    reader.SetIncompleteZipMode((data[0] & 1) != 0 ? izAssumeBad : izAssumeMulti);
    try {
        reader.OpenArchive();
    } catch (const Exception&) {
        return 0;
    }
    for (TZipSortMode mode : {ByName, ByFileName, ByDirectoryName, ByDate, ByCompressedSize,
                              ByUnCompressedSize, ByRate, ByNone}) {
        reader.ApplySortMode(mode);
        for (int i = 0; i < reader.EntryCount(); ++i) {
            reader.EntryDateTime(i);
            try {
                reader.ReadEntryComment(i);
            } catch (const Exception&) {}
            CheckRewrite(reader.Entry(i));
        }
    }
    try {
        reader.ReadArchiveComment();
    } catch (const Exception&) {}
    return 0;
}
