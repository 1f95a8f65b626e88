#include "zip/ZipRecords.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "zip/EntryName.h"
#include "zip/LittleEndian.h"

namespace {

constexpr std::size_t MaxField16 = 0xFFFF;
constexpr std::uint64_t MaxOffset32 = 0xFFFFFFFF;
// The end record is looked for in this many bytes at the end of the file.
constexpr std::size_t EndCentralSearchSize = 65528;

// Reads a fixed record header of `size` bytes that starts with `signature`, at a position a
// 32-bit offset can reach.
bool ReadRecordHeader(TStream& stream, unsigned char* header, std::size_t size,
                      std::uint32_t signature) {
    return stream.Position() <= MaxOffset32 && stream.Read(header, size) == size &&
           le::Get32(header) == signature;
}

// Reads the record's name of `nameLength` bytes, provided its whole variable part (`variableLength`
// bytes from here) lies inside the stream, so nothing is allocated that the file does not hold.
bool ReadRecordName(TStream& stream, std::uint64_t variableLength, std::uint16_t nameLength,
                    std::string& name) {
    if (stream.Position() + variableLength > stream.Size()) return false;
    name.assign(nameLength, '\0');
    return stream.Read(name.data(), nameLength) == nameLength;
}

}  // namespace

void TZipHeaderInfo::Clear() {
    VersionMadeBy = 20;
    VersionNeeded = 20;
    GeneralPurposeFlags = 0;
    CompressionMethod = 8;
    LastModDateTime = 0;
    Crc32 = 0xFFFFFFFF;
    CompressedSize = 0;
    UncompressedSize = 0;
    FilenameLength = 0;
    ExtraFieldLength = 0;
    FileCommentLength = 0;
    DiskNumberStart = 0;
    InternalAttributes = 1;
    ExternalAttributes = 0x20;
    RelativeOffset = 0;
    CentralOffset = 0;
    CentralExtraField.clear();
    filename_.clear();
    directory_.clear();
    storedName_.reset();
    comment_.reset();
}

std::string TZipHeaderInfo::StoredName() const {
    if (storedName_) return *storedName_;
    return EncodeEntryName(FullName(), (GeneralPurposeFlags & gpUtf8Name) != 0).bytes;
}

std::string TZipHeaderInfo::PrepareStoredName() {
    TStoredName stored{storedName_.value_or(std::string()), false};
    if (!storedName_) stored = EncodeEntryName(FullName(), (GeneralPurposeFlags & gpUtf8Name) != 0);
    if (stored.bytes.size() > MaxField16)
        throw EZipFormatError("Entry name longer than 65,535 bytes: \"" + FullName() + "\"");
    if (stored.utf8) GeneralPurposeFlags |= gpUtf8Name;
    FilenameLength = static_cast<std::uint16_t>(stored.bytes.size());
    return stored.bytes;
}

void TZipHeaderInfo::UpdateFilenameLength() {
    const std::size_t length = StoredName().size();
    if (length > MaxField16)
        throw EZipFormatError("Entry name longer than 65,535 bytes: \"" + FullName() + "\"");
    FilenameLength = static_cast<std::uint16_t>(length);
}

void TZipHeaderInfo::SetFilename(const std::string& name) {
    if (name != filename_) storedName_.reset();
    filename_ = name;
    UpdateFilenameLength();
}

void TZipHeaderInfo::SetDirectory(const std::string& directory) {
    const std::string value = files::IncludeTrailingDelimiter(directory);
    if (value != directory_) storedName_.reset();
    directory_ = value;
    UpdateFilenameLength();
}

void TZipHeaderInfo::SetFileComment(std::optional<std::string> comment) {
    if (comment && comment->size() > MaxField16)
        throw EZipFormatError("Comment of \"" + FullName() + "\" longer than 65,535 bytes");
    FileCommentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
    comment_ = FileCommentLength != 0 ? std::move(comment) : std::nullopt;
}

void TZipHeaderInfo::SetStoredName(const std::string& stored, const std::string& extra) {
    const std::string name =
        DecodeEntryName(stored, TNameContext{GeneralPurposeFlags, VersionMadeBy, &extra});
    const std::size_t cut = name.rfind(files::PathDelim);
    directory_ = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    filename_ = cut == std::string::npos ? name : name.substr(cut + 1);
    storedName_ = stored;
    FilenameLength = static_cast<std::uint16_t>(stored.size());
}

void TZipHeaderInfo::SaveLocalToStream(TStream& stream) {
    const std::uint64_t position = stream.Position();
    if (position > MaxOffset32)
        throw EZipFormatError("Archive passes 4 GiB before \"" + FullName() + "\"");
    RelativeOffset = static_cast<std::uint32_t>(position);
    const std::string name = PrepareStoredName();
    unsigned char h[LocalHeaderFixedSize];
    le::Put32(h, LocalHeaderSignature);
    le::Put16(h + 4, VersionNeeded);
    le::Put16(h + 6, GeneralPurposeFlags);
    le::Put16(h + 8, CompressionMethod);
    le::Put32(h + 10, LastModDateTime);
    le::Put32(h + 14, Crc32);
    le::Put32(h + 18, CompressedSize);
    le::Put32(h + 22, UncompressedSize);
    le::Put16(h + 26, FilenameLength);
    le::Put16(h + 28, ExtraFieldLength);
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(name.data(), name.size());
}

void TZipHeaderInfo::SaveCentralToStream(TStream& stream) {
    const std::string name = PrepareStoredName();
    const std::string comment = comment_.value_or(std::string());
    unsigned char h[CentralHeaderFixedSize];
    le::Put32(h, CentralHeaderSignature);
    le::Put16(h + 4, VersionMadeBy);
    le::Put16(h + 6, VersionNeeded);
    le::Put16(h + 8, GeneralPurposeFlags);
    le::Put16(h + 10, CompressionMethod);
    le::Put32(h + 12, LastModDateTime);
    le::Put32(h + 16, Crc32);
    le::Put32(h + 20, CompressedSize);
    le::Put32(h + 24, UncompressedSize);
    le::Put16(h + 28, FilenameLength);
    le::Put16(h + 30, static_cast<std::uint16_t>(CentralExtraField.size()));
    le::Put16(h + 32, static_cast<std::uint16_t>(comment.size()));
    le::Put16(h + 34, DiskNumberStart);
    le::Put16(h + 36, InternalAttributes);
    le::Put32(h + 38, ExternalAttributes);
    le::Put32(h + 42, RelativeOffset);
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(name.data(), name.size());
    stream.WriteBuffer(CentralExtraField.data(), CentralExtraField.size());
    stream.WriteBuffer(comment.data(), comment.size());
}

bool TZipHeaderInfo::ReadCentralFromStream(TStream& stream) {
    const std::uint64_t start = stream.Position();
    unsigned char h[CentralHeaderFixedSize];
    std::string stored;
    if (!ReadRecordHeader(stream, h, sizeof h, CentralHeaderSignature) ||
        !ReadRecordName(stream,
                        std::uint64_t(le::Get16(h + 28)) + le::Get16(h + 30) + le::Get16(h + 32),
                        le::Get16(h + 28), stored)) {
        stream.SetPosition(start);
        return false;
    }
    const std::uint16_t nameLength = le::Get16(h + 28);
    const std::uint16_t extraLength = le::Get16(h + 30);
    const std::uint16_t commentLength = le::Get16(h + 32);
    std::string extra(extraLength, '\0');
    stream.ReadBuffer(extra.data(), extra.size());
    stream.Seek(commentLength, soCurrent);

    comment_.reset();
    VersionMadeBy = le::Get16(h + 4);
    VersionNeeded = le::Get16(h + 6);
    GeneralPurposeFlags = le::Get16(h + 8);
    CompressionMethod = le::Get16(h + 10);
    LastModDateTime = le::Get32(h + 12);
    Crc32 = le::Get32(h + 16);
    CompressedSize = le::Get32(h + 20);
    UncompressedSize = le::Get32(h + 24);
    FilenameLength = nameLength;
    ExtraFieldLength = extraLength;
    FileCommentLength = commentLength;
    DiskNumberStart = le::Get16(h + 34);
    InternalAttributes = le::Get16(h + 36);
    ExternalAttributes = le::Get32(h + 38);
    RelativeOffset = le::Get32(h + 42);
    SetStoredName(stored, extra);
    CentralExtraField = std::move(extra);
    CentralOffset = static_cast<std::uint32_t>(start);
    return true;
}

bool TZipHeaderInfo::ReadLocalFromStream(TStream& stream) {
    const std::uint64_t start = stream.Position();
    unsigned char h[LocalHeaderFixedSize];
    std::string stored;
    if (!ReadRecordHeader(stream, h, sizeof h, LocalHeaderSignature) ||
        !ReadRecordName(stream, le::Get16(h + 26), le::Get16(h + 26), stored)) {
        stream.SetPosition(start);
        return false;
    }
    const std::uint16_t nameLength = le::Get16(h + 26);
    // The extra field may give the name in UTF-8; it is read for that when the file has it.
    std::string extra(le::Get16(h + 28), '\0');
    const std::uint64_t afterName = stream.Position();
    if (afterName + extra.size() > stream.Size() ||
        stream.Read(extra.data(), extra.size()) != extra.size())
        extra.clear();
    stream.SetPosition(afterName);

    comment_.reset();
    VersionMadeBy = 0;
    VersionNeeded = le::Get16(h + 4);
    GeneralPurposeFlags = le::Get16(h + 6);
    CompressionMethod = le::Get16(h + 8);
    LastModDateTime = le::Get32(h + 10);
    Crc32 = le::Get32(h + 14);
    CompressedSize = le::Get32(h + 18);
    UncompressedSize = le::Get32(h + 22);
    FilenameLength = nameLength;
    ExtraFieldLength = le::Get16(h + 28);
    FileCommentLength = 0;
    DiskNumberStart = 0;
    InternalAttributes = 0;
    ExternalAttributes = 0;
    CentralOffset = 0;
    CentralExtraField.clear();
    SetStoredName(stored, extra);
    RelativeOffset = static_cast<std::uint32_t>(start);
    return true;
}

void TEndCentral::Clear() {
    Signature = EndCentralSignature;
    ThisDiskNumber = 0;
    CentralStartDisk = 0;
    EntriesOnThisDisk = 0;
    TotalEntries = 0;
    CentralDirectorySize = 0;
    CentralDirectoryOffset = 0;
    ZipCommentLength = 0;
    ZipCommentOffset = 0;
    comment_.reset();
}

void TEndCentral::SetZipComment(std::optional<std::string> comment) {
    if (comment && comment->size() > MaxField16)
        throw EZipFormatError("Archive comment longer than 65,535 bytes");
    ZipCommentLength = comment ? static_cast<std::uint16_t>(comment->size()) : 0;
    comment_ = ZipCommentLength != 0 ? std::move(comment) : std::nullopt;
}

void TEndCentral::SaveToStream(TStream& stream) const {
    const std::string comment = comment_.value_or(std::string());
    unsigned char h[EndCentralFixedSize];
    le::Put32(h, Signature);
    le::Put16(h + 4, ThisDiskNumber);
    le::Put16(h + 6, CentralStartDisk);
    le::Put16(h + 8, EntriesOnThisDisk);
    le::Put16(h + 10, TotalEntries);
    le::Put32(h + 12, CentralDirectorySize);
    le::Put32(h + 16, CentralDirectoryOffset);
    le::Put16(h + 20, static_cast<std::uint16_t>(comment.size()));
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(comment.data(), comment.size());
}

bool TEndCentral::ReadFromStream(TStream& stream) {
    const std::uint64_t start = stream.Position();
    const std::uint64_t size = stream.Size();
    if (size < EndCentralFixedSize) return false;
    const std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, EndCentralSearchSize));
    std::vector<unsigned char> buffer(tail);
    stream.SetPosition(size - tail);
    if (stream.Read(buffer.data(), tail) != tail) {
        stream.SetPosition(start);
        return false;
    }
    // Whether central headers laid end to end from `at` end exactly at `end`.
    const auto directoryTiles = [&](std::uint64_t at, std::uint64_t end) {
        unsigned char h[CentralHeaderFixedSize];
        while (at < end) {
            stream.SetPosition(at);
            if (at + sizeof h > end || stream.Read(h, sizeof h) != sizeof h ||
                le::Get32(h) != CentralHeaderSignature)
                return false;
            at +=
                sizeof h + std::uint64_t{le::Get16(h + 28)} + le::Get16(h + 30) + le::Get16(h + 32);
        }
        return at == end;
    };
    // How well a hit fits: 3 when its directory ends right before it (central headers laid end
    // to end over the directory size up to it, wherever the offset says they begin, since
    // bytes may have been put in front of the archive), 2 when its
    // comment reaches the end of the file and its directory lies before it, 1 when only the
    // comment fits, 0 otherwise. The best wins, the one nearest the end among equals, so that
    // an end record inside a comment is not mistaken for the archive's own while a damaged
    // archive still has its end record found.
    std::optional<std::size_t> chosen;
    int best = -1;
    for (std::size_t i = tail - EndCentralFixedSize + 1; i-- > 0 && best < 3;) {
        const unsigned char* h = buffer.data() + i;
        if (h[0] != 'P' || le::Get32(h) != EndCentralSignature) continue;
        const std::uint64_t record = size - tail + i;
        const std::uint64_t commentStart = record + EndCentralFixedSize;
        if (commentStart > MaxOffset32) break;  // beyond what 32-bit offsets can address
        const std::uint64_t directorySize = le::Get32(h + 12);
        const std::uint64_t directoryOffset = le::Get32(h + 16);
        // ZIP64 markers say the directory is described elsewhere; the reader refuses those.
        const bool zip64 = directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
        int fit = 0;
        if (commentStart + le::Get16(h + 20) >= size) {
            fit = 1;
            if (zip64 || directoryOffset + directorySize <= record) fit = 2;
            const bool ends =
                directorySize == 0
                    ? directoryOffset == record  // an empty archive's own record
                    : directorySize <= record && directoryTiles(record - directorySize, record);
            if (fit == 2 && ends) fit = 3;
        }
        if (fit > best) {
            best = fit;
            chosen = i;
        }
    }
    if (!chosen) {
        stream.SetPosition(start);
        return false;
    }
    const unsigned char* h = buffer.data() + *chosen;
    const std::uint64_t commentStart = size - tail + *chosen + EndCentralFixedSize;
    Signature = EndCentralSignature;
    ThisDiskNumber = le::Get16(h + 4);
    CentralStartDisk = le::Get16(h + 6);
    EntriesOnThisDisk = le::Get16(h + 8);
    TotalEntries = le::Get16(h + 10);
    CentralDirectorySize = le::Get32(h + 12);
    CentralDirectoryOffset = le::Get32(h + 16);
    // The comment follows the record; a length that runs past the file is cut to it.
    ZipCommentLength =
        static_cast<std::uint16_t>(std::min<std::uint64_t>(le::Get16(h + 20), size - commentStart));
    ZipCommentOffset = static_cast<std::uint32_t>(commentStart);
    comment_.reset();
    return true;
}
