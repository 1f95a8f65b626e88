#include "zip/ZipReader.h"

#include <functional>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/UiSeams.h"
#include "zip/LittleEndian.h"

namespace {

// Bytes scanned without a "P" between two chances for the application to handle its messages.
constexpr unsigned ScanMessageInterval = 10240;
// A data descriptor with its signature.
constexpr std::uint64_t DataDescriptorSize = 16;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr std::uint64_t Zip64LocatorSize = 20;
constexpr std::uint32_t Zip64EndSignature = 0x06064B50;
// The ZIP64 end record without extensible data, the form every writer uses.
constexpr std::uint64_t Zip64EndFixedSize = 56;

bool SignatureAt(TStream& stream, std::uint64_t at, std::uint32_t signature) {
    unsigned char bytes[4];
    if (stream.Size() < sizeof bytes || at > stream.Size() - sizeof bytes) return false;
    stream.SetPosition(at);
    return stream.Read(bytes, sizeof bytes) == sizeof bytes && le::Get32(bytes) == signature;
}

// True when a ZIP64 end locator lies right before the end record at `record`: "PK\6\7", the
// disk of the ZIP64 end record, that record's offset and the number of disks. Those 20 bytes
// are normally the tail of the last central record (its name, extra field or comment), so they
// count only when they are consistent: at least one disk, and the ZIP64 end record where the
// offset points, or right before the locator when bytes were put in front of the archive (the
// offset does not count them, as with the central directory).
bool Zip64LocatorBefore(TStream& stream, std::uint64_t record) {
    if (record < Zip64LocatorSize) return false;
    const std::uint64_t at = record - Zip64LocatorSize;
    unsigned char bytes[Zip64LocatorSize];
    stream.SetPosition(at);
    if (stream.Read(bytes, sizeof bytes) != sizeof bytes) return false;
    std::uint32_t signature = 0, endRecordDisk = 0, offsetLow = 0, offsetHigh = 0, disks = 0;
    le::Reader(bytes, sizeof bytes)(signature)(endRecordDisk)(offsetLow)(offsetHigh)(disks);
    const std::uint64_t offset = (std::uint64_t{offsetHigh} << 32) | offsetLow;
    if (signature != Zip64LocatorSignature || disks == 0) return false;
    if (SignatureAt(stream, offset, Zip64EndSignature)) return true;
    const std::uint64_t rightBefore = at >= Zip64EndFixedSize ? at - Zip64EndFixedSize : 0;
    return rightBefore > offset && SignatureAt(stream, rightBefore, Zip64EndSignature);
}

// Reads on, one byte at a time through the stream's buffer, until the four bytes of `signature`
// have gone by; the stream is then just after them. False at the end of the stream. `idle`
// runs after every ScanMessageInterval bytes that are not a "P".
bool SkipPastSignature(TStream& stream, std::uint32_t signature,
                       const std::function<void()>& idle = {}) {
    std::uint32_t lastFour = 0;  // signatures begin with "P", so the zero start never matches
    unsigned sinceIdle = 0;
    unsigned char c = 0;
    while (stream.Read(&c, 1) == 1) {
        lastFour = (lastFour >> 8) | (static_cast<std::uint32_t>(c) << 24);
        if (lastFour == signature) return true;
        if (c != 'P' && idle && ++sinceIdle == ScanMessageInterval) {
            sinceIdle = 0;
            idle();
        }
    }
    return false;
}

// Tools that stream their output (Info-ZIP's -fd among them) leave the local header's sizes 0
// and give them in the data descriptor after the data. Finds that descriptor: the first
// "PK\7\8" whose compressed size equals its distance from the start of the data. Takes its
// values into the entry and returns the position after it, or 0 when there is none.
std::uint64_t FindDataDescriptor(TStream& stream, std::uint64_t dataStart, TZipHeaderInfo& entry) {
    stream.SetPosition(dataStart);
    while (SkipPastSignature(stream, DataDescriptorSignature)) {
        const std::uint64_t after = stream.Position();
        unsigned char d[12];
        if (stream.Read(d, sizeof d) != sizeof d) return 0;
        std::uint32_t crc = 0, compressed = 0, uncompressed = 0;
        le::Reader(d, sizeof d)(crc)(compressed)(uncompressed);
        if (compressed == after - 4 - dataStart) {
            entry.Crc32 = crc;
            entry.CompressedSize = compressed;
            entry.UncompressedSize = uncompressed;
            return after + sizeof d;
        }
        stream.SetPosition(after);  // a signature inside the data: search on after it
    }
    return 0;
}

// Closes the archive when a comment fetch ends, also by an exception.
struct TArchiveCloser {
    TZipReader& reader;
    ~TArchiveCloser() { reader.CloseArchive(); }
};

}  // namespace

TZipReader::TZipReader() = default;

TZipReader::~TZipReader() = default;

void TZipReader::SetZipName(const std::string& name) {
    if (name == zipName_) return;
    // The same name in other letter case keeps the directory, but the stream is reopened under
    // the new name: where case tells files apart it is another file, and the stamp check of
    // OpenArchive then loads that one.
    const bool sameText = SameTextAscii(name, zipName_);
    zipName_ = name;
    archive_.reset();
    if (!sameText) ForgetDirectory();
}

void TZipReader::SetRootDir(const std::string& dir) {
    rootDir_ = dir.empty() ? dir : files::IncludeTrailingDelimiter(dir);
}

void TZipReader::SetDestDir(const std::string& dir) {
    const bool trailing = !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
    destDir_ = trailing ? dir.substr(0, dir.size() - 1) : dir;
}

void TZipReader::ForgetDirectory() {
    sorted_.reset();
    entries_.reset();
    endCentral_.Clear();
    loadedStamp_.reset();
    scanned_ = false;
    listedEntries_.reset();
}

void TZipReader::ResetArchiveState() {
    archive_.reset();
    ForgetDirectory();
    zipName_.clear();
}

TBufferedFileStream& TZipReader::ArchiveStream() {
    if (!archive_) throw EAssertionFailed("The archive \"" + zipName_ + "\" is not open");
    return *archive_;
}

void TZipReader::OpenArchive() {
    if (!archive_) archive_ = std::make_unique<TBufferedFileStream>(zipName_, fmOpenReadDenyWrite);
    if (entries_ && loadedStamp_ == archive_->Stamp()) return;
    LoadDirectory();
}

void TZipReader::CloseArchive() {
    if (!keepZipOpen_) archive_.reset();
}

void TZipReader::RememberArchiveStamp() {
    // Called once the archive is safely written: if its stamp cannot be taken now, the directory
    // is read again on the next use instead of the finished call being reported as failed.
    try {
        loadedStamp_ = TBufferedFileStream(zipName_, fmOpenReadShared).Stamp();
    } catch (const Exception&) {
        ForgetDirectory();
    }
}

void TZipReader::RefuseZip64(TStream& stream) const {
    const TEndCentral& end = endCentral_;
    const std::uint64_t record = std::uint64_t{end.ZipCommentOffset} - EndCentralFixedSize;
    const bool markers = end.ThisDiskNumber == 0xFFFF || end.CentralStartDisk == 0xFFFF ||
                         end.EntriesOnThisDisk == 0xFFFF || end.TotalEntries == 0xFFFF ||
                         end.CentralDirectorySize == 0xFFFFFFFF ||
                         end.CentralDirectoryOffset == 0xFFFFFFFF;
    if (markers || Zip64LocatorBefore(stream, record))
        throw EZipFormatError("\"" + zipName_ +
                              "\" uses ZIP64 records: ZIP64 archives are not supported; it was "
                              "left as it was");
    RefuseBeyond4GiB(stream);
}

void TZipReader::RefuseBeyond4GiB(TStream& stream) const {
    // Offsets of 32 bits reach no record past 4 GiB, and a scan could find only the entries
    // before it.
    if (stream.Size() > 0xFFFFFFFF)
        throw EZipFormatError("\"" + zipName_ +
                              "\" is larger than 4 GiB, as only a ZIP64 archive can be: ZIP64 "
                              "archives are not supported; it was left as it was");
}

void TZipReader::LoadDirectory() {
    if (!archive_) archive_ = std::make_unique<TBufferedFileStream>(zipName_, fmOpenReadDenyWrite);
    TBufferedFileStream& stream = *archive_;
    ForgetDirectory();
    loadedStamp_ = stream.Stamp();
    try {
        bool scannedEntries = false;
        std::uint64_t shift = 0;  // bytes put in front of the archive its offsets do not count
        if (endCentral_.ReadFromStream(stream)) {
            RefuseZip64(stream);
            if (endCentral_.ThisDiskNumber != 0 || endCentral_.CentralStartDisk != 0)
                throw EZipFormatError("\"" + zipName_ +
                                      "\" is one part of an archive spread over several disks, "
                                      "which is not supported");
            listedEntries_ = endCentral_.TotalEntries;
            const std::uint64_t offset = endCentral_.CentralDirectoryOffset;
            const std::uint64_t record =
                std::uint64_t{endCentral_.ZipCommentOffset} - EndCentralFixedSize;
            const std::uint64_t size = endCentral_.CentralDirectorySize;
            if (SignatureAt(stream, offset, CentralHeaderSignature)) {
                stream.SetPosition(offset);
                entries_ = std::make_shared<TSortedZip>(RejectDuplicates);
            } else if (size != 0 && size <= record && record - size > offset &&
                       SignatureAt(stream, record - size, CentralHeaderSignature)) {
                // The directory ends where the end record begins, as other readers look for it.
                shift = record - size - offset;
                stream.SetPosition(record - size);
                entries_ = std::make_shared<TSortedZip>(RejectDuplicates);
            } else {
                // The central directory is not where the end record says: rebuild from the
                // local headers, whatever IncompleteZipMode says.
                if (!ScanLocalHeaders()) return ApplySortMode(sortMode_);
                scannedEntries = true;
            }
        } else {
            RefuseBeyond4GiB(stream);
            if (OnInCompleteZip) OnInCompleteZip(*this, incompleteZipMode_);
            if (incompleteZipMode_ == izAssumeMulti && stream.Size() == 0)
                throw EIncompleteZip("Incomplete Zip File: \"" + zipName_ +
                                     "\" is an empty file, not a zip archive");
            if (incompleteZipMode_ == izAssumeMulti) throw EIncompleteZip("Incomplete Zip File");
            if (!ScanLocalHeaders()) return ApplySortMode(sortMode_);
            scannedEntries = true;
        }

        // The directory is read over its whole size as well as its count: writers without
        // ZIP64 leave the count of a directory of more than 65,535 records wrapped, and other
        // readers list every record the directory holds.
        const std::uint64_t directoryEnd =
            scannedEntries ? 0 : stream.Position() + endCentral_.CentralDirectorySize;
        for (unsigned i = 0; i < endCentral_.TotalEntries || stream.Position() < directoryEnd;
             ++i) {
            auto entry = std::make_shared<TZipHeaderInfo>();
            if (!entry->ReadCentralFromStream(stream)) break;
            if (!scannedEntries) {
                const std::uint64_t local = entry->RelativeOffset + shift;
                if (local > 0xFFFFFFFE)
                    throw EZipFormatError("\"" + zipName_ + "\" holds \"" + entry->FullName() +
                                          "\" beyond 4 GiB, more than a zip archive can address");
                entry->RelativeOffset = static_cast<std::uint32_t>(local);
                entries_->Add(entry);
                continue;
            }
            // A central record completes the scanned entry of the same local header (found by
            // its disk and offset, so its place in the list stays right).
            int at = 0;
            if (entries_->Find(*entry, at)) entries_->Items(at) = *entry;
        }
        ApplySortMode(sortMode_);
    } catch (...) {
        ForgetDirectory();
        throw;
    }
}

bool TZipReader::ScanLocalHeaders() {
    TBufferedFileStream& stream = ArchiveStream();
    scanned_ = true;
    sorted_.reset();
    entries_.reset();

    stream.SetPosition(0);
    const std::function<void()> idle =
        doProcessMessages_ ? std::function<void()>(ui::DoProcessMessages) : nullptr;
    if (!SkipPastSignature(stream, LocalHeaderSignature, idle)) return false;
    stream.Seek(-4, soCurrent);
    entries_ = std::make_shared<TSortedZip>(RejectDuplicates);
    const std::uint64_t size = stream.Size();
    for (;;) {
        auto entry = std::make_shared<TZipHeaderInfo>();
        if (!entry->ReadLocalFromStream(stream)) break;
        const std::uint64_t dataStart = stream.Position() + entry->ExtraFieldLength;
        std::uint64_t next = dataStart + entry->CompressedSize +
                             (entry->HasDataDescriptor() ? DataDescriptorSize : 0);
        if (entry->HasDataDescriptor() && entry->CompressedSize == 0 && dataStart <= size)
            next = FindDataDescriptor(stream, dataStart, *entry);
        if (next == 0 || next > size) {  // its data is cut off or of unknown length: not usable
            stream.SetPosition(entry->RelativeOffset);
            break;
        }
        entries_->Add(entry);
        stream.SetPosition(next);
    }
    endCentral_.ThisDiskNumber = 0;
    endCentral_.CentralDirectoryOffset = static_cast<std::uint32_t>(stream.Position());
    endCentral_.TotalEntries = static_cast<std::uint16_t>(std::min(entries_->Count(), 0xFFFF));
    return true;
}

void TZipReader::ApplySortMode(TZipSortMode mode) {
    sorted_.reset();
    if (mode == ByNone || !entries_) {
        sorted_ = entries_;
    } else {
        sorted_ = std::make_shared<TSortedZip>(AcceptDuplicates, mode);
        for (int i = 0; i < entries_->Count(); ++i) sorted_->Add(entries_->Entry(i));
    }
    sortMode_ = mode;
}

int TZipReader::EntryCount() const { return entries_ ? entries_->Count() : 0; }

int TZipReader::CheckedIndex(int index) const {
    if (!sorted_ || index < 0 || index >= sorted_->Count())
        throw EListError("Index " + std::to_string(index) + " is out of range");
    return index;
}

TZipHeaderInfo& TZipReader::Entry(int index) { return sorted_->Items(CheckedIndex(index)); }

const TZipHeaderInfo& TZipReader::Entry(int index) const {
    return sorted_->Items(CheckedIndex(index));
}

void TZipReader::AdoptDirectory(std::shared_ptr<TSortedZip> entries, const TEndCentral& end) {
    ForgetDirectory();
    entries_ = std::move(entries);
    endCentral_ = end;
    RememberArchiveStamp();
    ApplySortMode(sortMode_);
}

std::shared_ptr<TSortedZip> TZipReader::ExchangeSortedView(std::shared_ptr<TSortedZip> view) {
    std::swap(sorted_, view);
    return view;
}

TDateTime TZipReader::EntryDateTime(int index) const {
    const std::uint32_t value = Entry(index).LastModDateTime;
    return IsValidDosDateTime(value) ? DosDateTimeToDateTime(value) : NowDateTime();
}

std::string TZipReader::ReadEntryComment(int index) {
    // The entry stays alive should a reload replace the lists.
    const TZipEntryPtr entry = sorted_->Entry(CheckedIndex(index));
    if (!entry->HasComment()) return {};
    if (entry->FileComment()) return *entry->FileComment();

    TArchiveCloser closer{*this};
    OpenArchive();
    TBufferedFileStream& stream = ArchiveStream();
    const std::uint64_t at = entry->CentralOffset;
    const auto damaged = [&] {
        return EZipFormatError("The central record of \"" + entry->FullName() + "\" at offset " +
                               std::to_string(at) + " of \"" + zipName_ + "\" is damaged");
    };
    // The record as it stands now, checked whole up to the end of its comment.
    TZipHeaderInfo record;
    stream.SetPosition(at);
    if (!record.ReadCentralFromStream(stream)) throw damaged();
    stream.Seek(-static_cast<std::int64_t>(record.FileCommentLength), soCurrent);
    std::string text(record.FileCommentLength, '\0');
    stream.ReadBuffer(text.data(), text.size());
    entry->SetFileComment(text);
    return text;
}

std::string TZipReader::ReadArchiveComment() {
    if (!endCentral_.HasComment()) return {};
    if (endCentral_.ZipComment()) return *endCentral_.ZipComment();

    TArchiveCloser closer{*this};
    OpenArchive();
    TBufferedFileStream& stream = ArchiveStream();
    std::string text(endCentral_.ZipCommentLength, '\0');
    stream.SetPosition(endCentral_.ZipCommentOffset);
    text.resize(stream.Read(text.data(), text.size()));  // the file may have shrunk meanwhile
    endCentral_.SetZipComment(text);
    return text;
}
