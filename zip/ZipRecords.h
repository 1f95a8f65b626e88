// The three zip records (local file header, central file header, end of central directory)
// in memory, their byte layout on a stream, and the sorted entry list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zip/Stream.h"

inline constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t EndCentralSignature = 0x06054B50;
inline constexpr std::uint32_t LocalHeaderFixedSize = 30;
inline constexpr std::uint32_t CentralHeaderFixedSize = 46;
inline constexpr std::uint32_t EndCentralFixedSize = 22;
// Bit 3 of the flag word: sizes and CRC follow the data in a 16-byte descriptor.
inline constexpr std::uint16_t gpDataDescriptor = 0x0008;
// The descriptor's signature, which some tools leave out.
inline constexpr std::uint32_t DataDescriptorSignature = 0x08074B50;

// One archive entry: the fields of its local and central headers plus its name and comment.
class TZipHeaderInfo {
public:
    // Every field back to its value in a new entry.
    void Clear() { *this = TZipHeaderInfo(); }

    std::uint16_t VersionMadeBy = 20;
    std::uint16_t VersionNeeded = 20;
    std::uint16_t GeneralPurposeFlags = 0;
    std::uint16_t CompressionMethod = 8;
    std::uint32_t LastModDateTime = 0;  // MS-DOS time in the low 16 bits, date in the high 16
    std::uint32_t Crc32 = 0xFFFFFFFF;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::uint16_t FilenameLength = 0;  // byte length of the stored name; follows the name setters
    std::uint16_t ExtraFieldLength = 0;
    std::uint16_t FileCommentLength = 0;
    std::uint16_t DiskNumberStart = 0;
    std::uint16_t InternalAttributes = 1;  // 0 binary, 1 text, 2 not yet known
    std::uint32_t ExternalAttributes = 0x20;
    std::uint32_t RelativeOffset = 0;  // offset of the local header
    std::uint32_t CentralOffset = 0;   // where the central record was read; in memory only
    // The central record's extra field, written back with it (7-Zip's AES data, NTFS times and
    // the like live there); empty for the entries the writer compresses itself.
    std::string CentralExtraField;

    const std::string& Filename() const { return filename_; }
    const std::string& Directory() const { return directory_; }  // empty or ends in a separator
    std::string FullName() const { return directory_ + filename_; }
    void SetFilename(const std::string& name);
    // A non-empty value gets the platform separator appended unless it ends in a separator.
    void SetDirectory(const std::string& directory);
    // Sets FileCommentLength too (0 for none). Raises EZipFormatError beyond 65,535 bytes.
    const std::optional<std::string>& FileComment() const { return comment_; }
    void SetFileComment(std::optional<std::string> comment);

    // The name's bytes as the archive stores them (see EntryName.h). A name read from an
    // archive keeps the bytes it was read from until Filename or Directory is changed.
    std::string StoredName() const;

    // Sets RelativeOffset to the stream position, then writes the 30-byte header and the name.
    // No extra-field bytes are written: a caller that leaves ExtraFieldLength non-zero must
    // write that many bytes right after. Raises EZipFormatError past 4 GiB.
    void SaveLocalToStream(TStream& stream);
    // Writes the 46-byte header, the name, CentralExtraField and the comment. The extra-field
    // and comment lengths written are those of the bytes written, so the record stays
    // consistent whatever the fields say.
    void SaveCentralToStream(TStream& stream);
    // False (stream left where it was) for a short, foreign or truncated record. The central
    // read checks that the whole record, extra field and comment included, lies in the stream
    // and leaves the stream after it; the extra field is kept, the comment is not loaded (only
    // its length).
    bool ReadCentralFromStream(TStream& stream);
    // Leaves the stream right after the name (the extra field is read for the name, not
    // skipped).
    bool ReadLocalFromStream(TStream& stream);

    std::uint32_t LocalSize() const {
        return LocalHeaderFixedSize + FilenameLength + ExtraFieldLength;
    }
    std::uint32_t CentralSize() const {
        return CentralHeaderFixedSize + FilenameLength + ExtraFieldLength + FileCommentLength;
    }
    bool HasComment() const { return FileCommentLength != 0; }
    bool HasDataDescriptor() const { return (GeneralPurposeFlags & gpDataDescriptor) != 0; }

private:
    // Decodes (flags, host and extra field as EntryName.h says), splits and keeps the bytes.
    void SetStoredName(const std::string& stored, const std::string& extra);
    void UpdateFilenameLength();
    // The stored name for writing; sets bit 11 when its bytes need it and FilenameLength.
    std::string PrepareStoredName();

    std::string filename_;
    std::string directory_;
    std::optional<std::string> storedName_;  // the bytes the name was read from, if unchanged
    std::optional<std::string> comment_;
};

// The end of central directory record. The comment itself is read only on request.
class TEndCentral {
public:
    void Clear() { *this = TEndCentral(); }

    std::uint32_t Signature = EndCentralSignature;
    std::uint16_t ThisDiskNumber = 0;
    std::uint16_t CentralStartDisk = 0;
    std::uint16_t EntriesOnThisDisk = 0;
    std::uint16_t TotalEntries = 0;
    std::uint32_t CentralDirectorySize = 0;
    std::uint32_t CentralDirectoryOffset = 0;
    std::uint16_t ZipCommentLength = 0;
    std::uint64_t ZipCommentOffset = 0;  // where the comment begins in the file; in memory only

    // Sets ZipCommentLength too (0 for none). Raises EZipFormatError beyond 65,535 bytes.
    const std::optional<std::string>& ZipComment() const { return comment_; }
    void SetZipComment(std::optional<std::string> comment);

    // Writes the 22-byte record and the comment text; the length field written is that of the
    // text (0 when no text is loaded), so the record always matches what follows it.
    void SaveToStream(TStream& stream) const;
    // Searches the last 65,557 bytes (a record with the longest comment) backwards for the
    // signature and copies the record's fields; ZipCommentOffset is the byte after the record and
    // ZipCommentLength is cut to the bytes the file really has there. False when not found.
    // Consistent hits go first: one whose comment ends at the end of the file and whose central
    // headers reach it, then the same with a comment cut short, then ones whose comment ends at the
    // end of the file and whose directory lies before it, so that an end record inside the comment
    // is not mistaken for the archive's own; among equals the hit nearest the end wins.
    bool ReadFromStream(TStream& stream);

    bool HasComment() const { return ZipCommentLength != 0; }
    std::uint32_t EndCentralSize() const { return EndCentralFixedSize + ZipCommentLength; }

private:
    std::optional<std::string> comment_;
};

enum TZipSortMode {
    ByName,
    ByFileName,
    ByDirectoryName,
    ByDate,
    ByCompressedSize,
    ByUnCompressedSize,
    ByRate,
    ByNone,
};

enum TDuplicates { IgnoreDuplicates, AcceptDuplicates, RejectDuplicates };

// Comparison of entry A (in the list) with entry B: negative puts B after A, positive before.
int CompareZipEntries(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b);

using TZipEntryPtr = std::shared_ptr<TZipHeaderInfo>;

// A list of entries kept sorted at every insertion. Entries are shared pointers, so one entry
// can sit in several lists (the archive-order list and a sorted view) and lives as long as
// any of them holds it; that replaces an ownership flag.
class TSortedZip {
public:
    explicit TSortedZip(TDuplicates duplicates, TZipSortMode mode = ByNone);

    TZipSortMode SortMode() const { return mode_; }

    // Inserts at the sorted position, after entries that compare equal. Returns the index, or
    // -1 when IgnoreDuplicates dropped it; RejectDuplicates raises EListError
    // "Duplicate Object index".
    int Add(TZipEntryPtr entry);
    // Whether an entry equal to `key` exists; `index` is the first such entry, or where `key`
    // would be inserted.
    bool Find(const TZipHeaderInfo& key, int& index) const;

    int Count() const { return static_cast<int>(items_.size()); }
    // Raise EListError "List index out of bounds (%d)" outside 0..Count()-1.
    TZipHeaderInfo& Items(int index) { return *Entry(index); }
    const TZipHeaderInfo& Items(int index) const { return *Entry(index); }
    const TZipEntryPtr& Entry(int index) const;

private:
    TDuplicates duplicates_;
    TZipSortMode mode_;
    std::vector<TZipEntryPtr> items_;
};
