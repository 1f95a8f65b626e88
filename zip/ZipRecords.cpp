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
// The end record is looked for in this many bytes at the end of the file: all of them that
// can hold a record and its comment.
constexpr std::size_t EndCentralSearchSize = EndCentralFixedSize + MaxField16;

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

// A record that cannot be read leaves the stream where it was.
bool Unread(TStream& stream, std::uint64_t start) {
    stream.SetPosition(start);
    return false;
}

// The layouts of the records after their signatures: which fields, in which order. Each
// serves loading (a le::Reader and the record to fill) and saving (a le::Writer and the record
// to take the fields from) alike. The lengths are passed apart, as a record saved writes the
// lengths of the bytes it writes.

// The run of fields the local and the central header share.
template <typename Cursor, typename Entry, typename Length>
void SharedFields(Cursor& c, Entry& e, Length& extraLength) {
    c(e.VersionNeeded)(e.GeneralPurposeFlags)(e.CompressionMethod)(e.LastModDateTime);
    c(e.Crc32)(e.CompressedSize)(e.UncompressedSize)(e.FilenameLength)(extraLength);
}

template <typename Cursor, typename Entry, typename Length>
void CentralFields(Cursor& c, Entry& e, Length& extraLength, Length& commentLength) {
    c(e.VersionMadeBy);
    SharedFields(c, e, extraLength);
    c(commentLength)(e.DiskNumberStart)(e.InternalAttributes)(e.ExternalAttributes);
    c(e.RelativeOffset);
}

// The end record, its signature included.
template <typename Cursor, typename End, typename Length>
void EndFields(Cursor& c, End& end, Length& commentLength) {
    c(end.Signature)(end.ThisDiskNumber)(end.CentralStartDisk)(end.EntriesOnThisDisk);
    c(end.TotalEntries)(end.CentralDirectorySize)(end.CentralDirectoryOffset)(commentLength);
}

// The fixed part of a local header whose signature was checked.
void LoadLocalFields(const unsigned char (&h)[LocalHeaderFixedSize], TZipHeaderInfo& e) {
    std::uint32_t signature = 0;
    le::Reader r(h, sizeof h);
    SharedFields(r(signature), e, e.ExtraFieldLength);
}

// The fixed part of a central header whose signature was checked.
void LoadCentralFields(const unsigned char (&h)[CentralHeaderFixedSize], TZipHeaderInfo& e) {
    std::uint32_t signature = 0;
    le::Reader r(h, sizeof h);
    CentralFields(r(signature), e, e.ExtraFieldLength, e.FileCommentLength);
}

// The fixed part of an end record; the comment length as the record gives it.
void LoadEndFields(const unsigned char* h, TEndCentral& end) {
    le::Reader r(h, EndCentralFixedSize);
    EndFields(r, end, end.ZipCommentLength);
}

}  // namespace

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
    le::Writer w(h, sizeof h);
    SharedFields(w(LocalHeaderSignature), *this, ExtraFieldLength);
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(name.data(), name.size());
}

void TZipHeaderInfo::SaveCentralToStream(TStream& stream) {
    const std::string name = PrepareStoredName();
    const std::string comment = comment_.value_or(std::string());
    unsigned char h[CentralHeaderFixedSize];
    const auto extraLength = static_cast<std::uint16_t>(CentralExtraField.size());
    const auto commentLength = static_cast<std::uint16_t>(comment.size());
    le::Writer w(h, sizeof h);
    CentralFields(w(CentralHeaderSignature), *this, extraLength, commentLength);
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(name.data(), name.size());
    stream.WriteBuffer(CentralExtraField.data(), CentralExtraField.size());
    stream.WriteBuffer(comment.data(), comment.size());
}

bool TZipHeaderInfo::ReadCentralFromStream(TStream& stream) {
    const std::uint64_t start = stream.Position();
    unsigned char h[CentralHeaderFixedSize];
    TZipHeaderInfo read;  // filled first, so that a record cut short changes nothing
    if (!ReadRecordHeader(stream, h, sizeof h, CentralHeaderSignature))
        return Unread(stream, start);
    LoadCentralFields(h, read);
    std::string stored;
    if (!ReadRecordName(
            stream,
            std::uint64_t{read.FilenameLength} + read.ExtraFieldLength + read.FileCommentLength,
            read.FilenameLength, stored))
        return Unread(stream, start);
    std::string extra(read.ExtraFieldLength, '\0');
    stream.ReadBuffer(extra.data(), extra.size());
    stream.Seek(read.FileCommentLength, soCurrent);
    read.SetStoredName(stored, extra);
    read.CentralExtraField = std::move(extra);
    read.CentralOffset = static_cast<std::uint32_t>(start);
    *this = std::move(read);
    return true;
}

bool TZipHeaderInfo::ReadLocalFromStream(TStream& stream) {
    const std::uint64_t start = stream.Position();
    unsigned char h[LocalHeaderFixedSize];
    TZipHeaderInfo read;  // filled first, so that a record cut short changes nothing
    if (!ReadRecordHeader(stream, h, sizeof h, LocalHeaderSignature)) return Unread(stream, start);
    LoadLocalFields(h, read);
    std::string stored;
    if (!ReadRecordName(stream, read.FilenameLength, read.FilenameLength, stored))
        return Unread(stream, start);
    // The extra field may give the name in UTF-8; it is read for that when the file has it.
    std::string extra(read.ExtraFieldLength, '\0');
    const std::uint64_t afterName = stream.Position();
    if (afterName + extra.size() > stream.Size() ||
        stream.Read(extra.data(), extra.size()) != extra.size())
        extra.clear();
    stream.SetPosition(afterName);

    // A local header holds no host, attributes or comment.
    read.VersionMadeBy = 0;
    read.InternalAttributes = 0;
    read.ExternalAttributes = 0;
    read.SetStoredName(stored, extra);
    read.RelativeOffset = static_cast<std::uint32_t>(start);
    *this = std::move(read);
    return true;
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
    const auto commentLength = static_cast<std::uint16_t>(comment.size());
    le::Writer w(h, sizeof h);
    EndFields(w, *this, commentLength);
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
    if (stream.Read(buffer.data(), tail) != tail) return Unread(stream, start);
    // Whether central headers laid end to end from `at` end exactly at `end`.
    const auto directoryTiles = [&](std::uint64_t at, std::uint64_t end) {
        unsigned char h[CentralHeaderFixedSize];
        while (at < end) {
            stream.SetPosition(at);
            if (at + sizeof h > end || stream.Read(h, sizeof h) != sizeof h ||
                le::Get32(h) != CentralHeaderSignature)
                return false;
            TZipHeaderInfo header;
            LoadCentralFields(h, header);
            at += header.CentralSize();
        }
        return at == end;
    };
    // How well a hit fits, best first:
    //   6  its comment ends at the end of the file, and central headers laid end to end over
    //      its directory size reach it (wherever its offset says they begin: bytes may have
    //      been put in front of the archive);
    //   5  the same headers, but its comment runs past the end (the file was cut short);
    //   4  its comment ends at the end of the file, and its directory as offset and size give
    //      it ends right before it (an empty archive's own record, or damaged headers);
    //   3  its comment ends at the end of the file, and its directory lies before it;
    //   2  its comment runs past the end, and its directory lies before it;
    //   1  its comment at least reaches the end;
    //   0  anything else.
    // The best wins, the one nearest the end among equals. So an end record inside a comment
    // is not mistaken for the archive's own: one with no headers before it, an empty one
    // among them, ranks below an archive record that has them, and one whose comment length
    // does not match the bytes left ranks below every such record whose length does. A
    // damaged archive still has its end record found.
    std::optional<TEndCentral> chosen;
    std::uint64_t chosenCommentStart = 0;
    int best = -1;
    for (std::size_t i = tail - EndCentralFixedSize + 1; i-- > 0 && best < 6;) {
        const unsigned char* h = buffer.data() + i;
        if (h[0] != 'P' || le::Get32(h) != EndCentralSignature) continue;
        const std::uint64_t record = size - tail + i;
        const std::uint64_t commentStart = record + EndCentralFixedSize;
        TEndCentral hit;
        LoadEndFields(h, hit);
        const std::uint64_t directorySize = hit.CentralDirectorySize;
        const std::uint64_t directoryOffset = hit.CentralDirectoryOffset;
        const std::uint64_t commentEnd = commentStart + hit.ZipCommentLength;
        // ZIP64 markers say the directory is described elsewhere; the reader refuses those.
        const bool zip64 = directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
        int fit = 0;
        if (commentEnd >= size) {
            const bool exact = commentEnd == size;
            fit = 1;
            if (zip64 || directoryOffset + directorySize <= record) {
                if (directorySize != 0 && directorySize <= record &&
                    directoryTiles(record - directorySize, record))
                    fit = exact ? 6 : 5;
                else if (exact)
                    fit = directoryOffset + directorySize == record ? 4 : 3;
                else
                    fit = 2;
            }
        }
        if (fit > best) {
            best = fit;
            chosen = hit;
            chosenCommentStart = commentStart;
        }
    }
    if (!chosen) return Unread(stream, start);
    *this = *chosen;
    // The comment follows the record; a length that runs past the file is cut to it.
    ZipCommentLength = static_cast<std::uint16_t>(
        std::min<std::uint64_t>(ZipCommentLength, size - chosenCommentStart));
    ZipCommentOffset = chosenCommentStart;
    return true;
}
