// Helpers shared by the zip tests: a memory stream, a scratch folder, small archives built
// with the program's own records, and the external tools that make real-world fixtures.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../platform/TempFolder.h"
#include "platform/Files.h"
#include "zip/BufferedStream.h"
#include "zip/LittleEndian.h"
#include "zip/Stream.h"
#include "zip/ZipRecords.h"

namespace ziptest {

// A growable in-memory stream.
class MemoryStream : public TStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        // The position may lie past the end after a Seek, so that case is tested first; the
        // unsigned subtraction would otherwise wrap round. Near the end the read is short: with 10
        // bytes held and the position at 8, a request for 5 returns 2.
        const std::size_t n = pos_ >= bytes_.size() ? 0 : std::min(count, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        // Overwrites in place and grows the buffer only when the write runs past its end. After a
        // Seek beyond the end the gap fills with zero bytes: 4 bytes held, position 6 and 2
        // written give 8 bytes, with bytes 4 and 5 zero.
        if (bytes_.size() < pos_ + count) bytes_.resize(pos_ + count);
        std::memcpy(bytes_.data() + pos_, buffer, count);
        pos_ += count;
        return count;
    }
    std::uint64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t base = origin == soBeginning ? 0
                                  : origin == soCurrent ? static_cast<std::int64_t>(pos_)
                                                        : static_cast<std::int64_t>(bytes_.size());
        // The position is not clamped to the size, since Read and Write both cope with one past
        // the end. The sum must not be negative.
        pos_ = static_cast<std::size_t>(base + offset);
        return pos_;
    }
    std::uint64_t Size() override { return bytes_.size(); }

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// A fresh folder for one test (removed with everything in it), with helpers to fill it.
class ScratchDir {
public:
    // The folder with a trailing separator, and a path inside it.
    std::string Dir() const { return folder_.Path(); }
    std::string Path(const std::string& relative) const {
        // make_preferred turns "/" into the platform's separator, so tests can spell "in/a.bin"
        // everywhere. Nothing is created here.
        return (std::filesystem::path(folder_.Path()) /
                std::filesystem::path(relative).make_preferred())
            .string();
    }
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::string path = Path(relative);
        // An ofstream does not create folders, so the parents have to exist before the file is
        // opened.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The unnamed stream is destroyed at the end of the statement, so the file is closed
        // before its path is returned. Binary mode keeps "\r\n" and "\n" as given; an existing
        // file is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string MakeDir(const std::string& relative) const {
        const std::string path = Path(relative);
        std::filesystem::create_directories(path);
        return path;
    }

private:
    TempFolder folder_;
};

// Lower-case hexadecimal of bytes, to compare names and comments readably.
inline std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a signed char of 0x80 or above would give a negative index. 0xE9
    // yields digits 14 and 9, "e9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Unlike ScratchDir::Write, this takes a full path and expects its folder to exist.
inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The standard fixes the output of mt19937, so a size and seed give the same bytes on every
// platform. Such bytes hardly shrink when deflated.
inline std::string Pseudorandom(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    return bytes;
}

struct FixtureEntry {
    std::string name;  // stored name, "/" separated
    std::string data;
    std::string comment;
};

// Writes a stored (uncompressed) archive with the program's own records and returns the
// central records' offsets in `centralOffsets` when given.
inline void BuildStoredArchive(const std::string& path, const std::vector<FixtureEntry>& entries,
                               const std::string& archiveComment = {},
                               std::vector<std::uint32_t>* centralOffsets = nullptr) {
    TBufferedFileStream out(path, fmCreate);
    // The headers are kept because the central records follow the data of the last entry, and are
    // written from the same objects as the local ones.
    std::vector<TZipHeaderInfo> headers;
    for (const FixtureEntry& e : entries) {
        TZipHeaderInfo h;
        // Splits at the last "/": "d/s/b.txt" becomes directory "d/s/" and file name "b.txt". A
        // name without one leaves the directory unset.
        const std::size_t cut = e.name.rfind('/');
        if (cut != std::string::npos) h.SetDirectory(e.name.substr(0, cut + 1));
        h.SetFilename(cut == std::string::npos ? e.name : e.name.substr(cut + 1));
        h.CompressionMethod = 0;
        // A fixed past date, so that files a test writes now count as newer; the freshening test
        // relies on this.
        h.LastModDateTime = files::DosDateTimeFromLocal(2021, 6, 15, 12, 30, 10);
        h.Crc32 = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                   static_cast<uInt>(e.data.size())));
        // Method 0 stores the data as it is, so both sizes are equal.
        h.CompressedSize = h.UncompressedSize = static_cast<std::uint32_t>(e.data.size());
        if (!e.comment.empty()) h.SetFileComment(e.comment);
        h.SaveLocalToStream(out);
        out.WriteBuffer(e.data.data(), e.data.size());
        // Copied after SaveLocalToStream, so anything that call sets in the header also reaches
        // the central record.
        headers.push_back(h);
    }
    TEndCentral end;
    // Taken after the last entry's data and before the first central record; the size below is
    // measured from it.
    end.CentralDirectoryOffset = static_cast<std::uint32_t>(out.Position());
    for (TZipHeaderInfo& h : headers) {
        // Read before the record is written, so it points at the record's first byte. Offsets are
        // appended; the caller's vector is not cleared.
        if (centralOffsets) centralOffsets->push_back(static_cast<std::uint32_t>(out.Position()));
        h.SaveCentralToStream(out);
    }
    end.CentralDirectorySize =
        static_cast<std::uint32_t>(out.Position() - end.CentralDirectoryOffset);
    end.EntriesOnThisDisk = end.TotalEntries = static_cast<std::uint16_t>(headers.size());
    if (!archiveComment.empty()) end.SetZipComment(archiveComment);
    end.SaveToStream(out);
}

// Little-endian patching of a file's bytes.
inline void Patch16(std::string& bytes, std::size_t at, std::uint16_t v) {
    // There is no bounds check: both bytes at `at` must already exist.
    le::Put16(reinterpret_cast<unsigned char*>(bytes.data() + at), v);
}
inline void Patch32(std::string& bytes, std::size_t at, std::uint32_t v) {
    le::Put32(reinterpret_cast<unsigned char*>(bytes.data() + at), v);
}

// Runs a shell command; true when it exits with 0. Only the native build has the tools.
inline bool Run(const std::string& command) {
#ifdef _WIN32
    (void)command;
    return false;
#else
    // The parentheses make the redirection cover a whole "cd x && zip ..." chain rather than its
    // last command. The cd happens in the child shell, so the test's own current folder stays put.
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
#endif
}

inline bool HaveTool(const std::string& name) {
#ifdef _WIN32
    (void)name;
    return false;
#else
    return Run("command -v " + name);
#endif
}

// Inside single quotes the shell leaves spaces, "$" and "*" alone. The text itself must not
// contain a single quote.
inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace ziptest
