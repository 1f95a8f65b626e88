#include "zip/ZipWriter.h"

#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/UiSeams.h"
#include "zip/Crc32.h"
#include "zip/Crc32FileStream.h"
#include "zip/Deflate.h"
#include "zip/DosDateTime.h"
#include "zip/EntryName.h"
#include "zip/FileSelection.h"
#include "zip/LittleEndian.h"
#include "zip/Percent.h"

namespace {

// Largest values the 32-bit and 16-bit fields of the format hold. The all-ones values mark
// ZIP64 records, so neither is ever written as a real size, offset or count.
constexpr std::uint64_t MaxSize32 = 0xFFFFFFFEu;
constexpr int MaxEntries = 0xFFFE;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
// Bytes moved per read and write when an entry is copied unchanged.
constexpr std::size_t CopyBlock = 64 * 1024;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The CRC-32 of a file's bytes; none when it cannot be read.
std::optional<std::uint32_t> FileCrc32(const std::string& path) {
    try {
        TBufferedFileStream in(path, fmOpenReadShared);
        std::vector<unsigned char> block(CopyBlock);
        std::uint32_t crc = 0;
        for (std::size_t n; (n = in.Read(block.data(), block.size())) > 0;)
            crc = Crc32Update(crc, block.data(), n);
        return crc;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Whether the file holds the bytes of the entry: the same size and CRC-32.
bool HoldsBytesOf(const TZipHeaderInfo& entry, const std::string& path) {
    files::TDirEntry info{};
    return files::GetEntryInfo(path, info) && info.size == entry.UncompressedSize &&
           FileCrc32(path) == entry.Crc32;
}

// Whether the file is newer than the entry (zaUpdate, zaFreshen). An entry without a valid
// date (all zero, say) is older than any file. MS-DOS dates begin with 1980, and a file of
// before (1970 is common: reproducible builds stamp their files so) is stored at its first
// moment, so when the file and the entry both stand there their dates cannot tell: the file
// is newer when its bytes differ.
bool IsNewerThan(const std::string& path, const TZipHeaderInfo& entry) {
    files::TDirEntry info{};
    if (!files::GetEntryInfo(path, info)) return false;
    if (!IsValidDosDateTime(entry.LastModDateTime)) return true;
    static const std::uint32_t first = files::DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0);
    if (info.dosDateTime == first && entry.LastModDateTime == first)
        return !HoldsBytesOf(entry, path);
    return DosDateTimeToDateTime(info.dosDateTime) > DosDateTimeToDateTime(entry.LastModDateTime);
}

// An entry's name in the form names are compared in.
std::string NameKeyOf(const TZipHeaderInfo& entry) {
    return EntryNameKey(files::NormalizeSeparators(entry.FullName()));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The comment is copied as it is, and it may hold end records of its own. Where it lands in
// the new file one of them can come to look as consistent as the record just written (`end`),
// or more, and nearer the end it would be taken in its place; and a comment can be too long
// for the search to reach the record in front of it. So the new file is searched as a reader
// searches it before it replaces anything, and refused unless `end` is what is found.
void RefuseUnreadableEnd(TStream& written, const TEndCentral& end, const std::string& archive,
                         bool update) {
    TEndCentral found;
    const bool readable = found.ReadFromStream(written);
    if (readable && found.ZipCommentOffset == end.ZipCommentOffset) return;
    const std::string why =
        readable ? "holds an end record that zip readers would take for the archive's own"
                 : "is too long for zip readers to find the end record in front of it";
    throw EZipFormatError("The archive comment of " + Quoted(archive) + " " + why + "; " +
                          (update ? "the archive was left as it was" : "no archive was written"));
}

// Whether a local extra field holds a ZIP64 block.
bool HasZip64Extra(const std::string& extra) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(extra.data() + at);
        if (le::Get16(p) == Zip64ExtraId) return true;
        at += 4 + le::Get16(p + 2);
    }
    return false;
}

// The folder's parts with "." and ".." resolved, each followed by the platform separator; none
// when a ".." would climb above the start of a relative folder (at the root of an absolute one
// it stays there, as the system resolves it).
std::optional<std::string> ResolveDots(const std::string& folder, bool absolute) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < folder.size();) {
        std::size_t end = start;
        while (end < folder.size() && !IsSeparator(folder[end])) ++end;
        const std::string part = folder.substr(start, end - start);
        if (part == "..") {
            if (parts.empty() && !absolute) return std::nullopt;
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& part : parts) resolved += part + files::PathDelim;
    return resolved;
}

// A folder as a full path with a trailing separator; empty text is the current folder.
std::string FullFolder(const std::string& folder) {
    return files::IncludeTrailingDelimiter(
        files::FullPath(folder.empty() ? files::CurrentDir() : folder));
}

}  // namespace

// The working state of one ZipFiles call.
struct TZipCall {
    std::unique_ptr<files::TAtomicFile> temp;  // first: deleted only after the output is closed
    std::unique_ptr<TBufferStream> out;
    // The entries written, by EntryNameKey of their names, and by name for OnSkippingFile.
    std::unordered_map<std::string, TZipEntryPtr> byKey;
    std::shared_ptr<TSortedZip> byName = std::make_shared<TSortedZip>(AcceptDuplicates, ByName);
    std::shared_ptr<TSortedZip> order = std::make_shared<TSortedZip>(RejectDuplicates, ByNone);
    TEndCentral end;
    std::int64_t totalBytes = 0;
    std::uint64_t totalRead = 0;
    std::uint64_t fileRead = 0;
    std::uint32_t crc = 0;
    int count = 0;
    std::vector<std::pair<std::string, TZipEntryPtr>> toDispose;  // each file with its entry
    std::vector<unsigned char> copyBuffer;  // for entries copied unchanged, allocated once
};

TZipWriter::TZipWriter() = default;

TZipWriter::~TZipWriter() = default;

void TZipWriter::SetStorePaths(bool store) {
    if (store == options_.storePaths) return;
    options_.storePaths = store;
    if (!store) options_.relativePaths = options_.storeVolumes = false;
}

void TZipWriter::SetRelativePaths(bool relative) {
    if (relative == options_.relativePaths) return;
    options_.relativePaths = relative;
    if (relative) options_.storePaths = options_.recurse = true;
}

void TZipWriter::SetStoreVolumes(bool store) {
    if (store == options_.storeVolumes) return;
    options_.storeVolumes = store;
    if (store) options_.storePaths = true;
}

std::unique_ptr<TBufferStream> TZipWriter::CreateOutputStream(const std::string& path) {
    // The temporary file is new and empty.
    if (options_.keepOutputCrc)
        return std::make_unique<TCrc32FileStream>(path, fmWriteNew, outputCrc_);
    return std::make_unique<TBufferedFileStream>(path, fmWriteNew);
}

std::optional<std::string> TZipWriter::DirectoryOf(const std::string& path) const {
    const std::string folder = files::ExtractFilePath(path);
    if (options_.relativePaths && !RootDir().empty()) {
        // Both full, so that a relative RootDir and the full paths a folder search gives for
        // subfolders agree.
        const std::string within = FullFolder(folder);
        const std::string root = FullFolder(RootDir());
        if (within.compare(0, root.size(), root) != 0) return std::nullopt;
        return within.substr(root.size());
    }
    // A stored name is relative: no drive (StoreVolumes keeps its letter as the first folder)
    // and no leading separator.
    std::string rest = folder;
    std::string drive;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 1);
        rest.erase(0, 2);
    }
    const bool absolute = !drive.empty() || (!rest.empty() && IsSeparator(rest[0]));
    const std::optional<std::string> resolved = ResolveDots(rest, absolute);
    if (!resolved || !options_.storeVolumes || drive.empty()) return resolved;
    return drive + files::PathDelim + *resolved;
}

std::optional<std::string> TZipWriter::StoredNameOf(const std::string& path) const {
    const std::string name = files::ExtractFileName(path);
    if (!options_.storePaths) return name;
    const std::optional<std::string> folder = DirectoryOf(path);
    if (!folder) return std::nullopt;
    return files::NormalizeSeparators(*folder + name);
}

void TZipWriter::ReportFileError(const std::string& path, const std::string& message) {
    if (OnFileError) OnFileError(*this, path, message);
}

namespace {

// Whatever happens in a call, the caller's settings come back and the archive closes as they ask.
class TRestoreReaderSettings {
public:
    explicit TRestoreReaderSettings(TZipWriter& writer)
        : writer_(writer), sortMode_(writer.SortMode()), keepZipOpen_(writer.KeepZipOpen()) {
        writer.SetKeepZipOpen(true);
        writer.ApplySortMode(ByNone);
    }
    ~TRestoreReaderSettings() {
        writer_.SetKeepZipOpen(keepZipOpen_);
        writer_.ApplySortMode(sortMode_);
        writer_.CloseArchive();
    }
    TRestoreReaderSettings(const TRestoreReaderSettings&) = delete;
    TRestoreReaderSettings& operator=(const TRestoreReaderSettings&) = delete;

private:
    TZipWriter& writer_;
    TZipSortMode sortMode_;
    bool keepZipOpen_;
};

}  // namespace

int TZipWriter::ZipFiles() {
    if (ZipName().empty()) throw EFCreateError("Cannot create a zip archive without a name");
    TRestoreReaderSettings restore(*this);
    TZipCall call;
    WriteToTemporary(call);
    if (call.count == 0 && !options_.writeUnchanged) return 0;  // the temporary file is discarded
    call.temp->Commit();

    for (const auto& [path, entry] : call.toDispose) {
        bool skip = false;
        if (OnDisposeFile) OnDisposeFile(*this, path, skip);
        if (skip) continue;
        // Only a file whose bytes its entry holds is deleted: not one changed since it was read.
        if (!HoldsBytesOf(*entry, path)) {
            ReportFileError(path, Quoted(path) + " was not deleted: its bytes are no longer " +
                                      "those of its entry in " + Quoted(ZipName()));
            continue;
        }
        files::DeleteFile(path);
    }

    // The reader side now describes the archive just written, without reading it again.
    AdoptDirectory(call.order, call.end);
    return call.count;
}

std::unique_ptr<files::TAtomicFile> TZipWriter::ZipFilesUncommitted() {
    if (ZipName().empty()) throw EFCreateError("Cannot create a zip archive without a name");
    TRestoreReaderSettings restore(*this);
    TZipCall call;
    WriteToTemporary(call);
    return std::move(call.temp);
}

void TZipWriter::WriteToTemporary(TZipCall& call) {
    // The old archive's directory is loaded before the selection, so that zaFreshen can look
    // its entries up in it.
    const bool update = files::FileExists(ZipName());
    if (update) {
        OpenArchive();
        ApplySortMode(ByNone);
        RefuseDamagedArchive();
    }
    if (!FilesList().empty()) {
        TFileSelectionOptions options;
        options.RootDir = RootDir();
        options.Recurse = options_.recurse;
        options.ZipName = ZipName();
        options.Freshen = options_.zipAction == zaFreshen;
        options.Existing = ArchiveEntries().get();
        options.StoredName = [this](const std::string& path) { return StoredNameOf(path); };
        options.OnNoSuchFile = [this](const std::string& name) {
            if (OnNoSuchFile) OnNoSuchFile(*this, name);
        };
        options.OnFileError = [this](const std::string& name, const std::string& message) {
            ReportFileError(name, message);
        };
        call.totalBytes = ExpandFilesList(FilesList(), options);
    }

    // Through a link the archive is the file the link points at, and is replaced there.
    call.temp = std::make_unique<files::TAtomicFile>(files::ResolveLinks(ZipName()));
    call.out = CreateOutputStream(call.temp->Path());
    try {
        if (!deflater_ || !deflater_->IsFor(options_.packLevel, options_.storeOnly))
            deflater_ = std::make_unique<TDeflater>(options_.packLevel, options_.storeOnly);
        if (update) {
            if (EndCentral().HasComment()) ReadArchiveComment();
            call.end = EndCentral();
            call.end.EntriesOnThisDisk = call.end.TotalEntries = 0;
            CopyPreamble(call);
            CarryOver(call);
        }

        if (!FilesList().empty() && OnStartZipInfo) {
            bool stopNow = false;
            OnStartZipInfo(*this, static_cast<int>(FilesList().size()), call.totalBytes, call.end,
                           stopNow);
            if (stopNow) throw EUserCanceled("User canceled Zip operation.");
        }
        for (const std::string& path : FilesList()) {
            if (TZipEntryPtr entry = CompressFile(call, path)) {
                AddEntry(call, entry);
                ++call.count;
                if (options_.dispose) call.toDispose.emplace_back(path, entry);
            }
        }
        WriteCentralDirectory(call);
        if (!call.out->Flush()) throw EStreamError("Stream write error");
        RefuseUnreadableEnd(*call.out, call.end, ZipName(), update);
    } catch (const EStreamError&) {
        // The system's reason, when the output file refused bytes, says more than the stream.
        if (call.out->WriteError().empty()) throw;
        throw EInOutError("Cannot write " + Quoted(ZipName()) + ": " + call.out->WriteError());
    }
    call.out.reset();
    CloseArchiveFile();  // the old archive must be closed before it is replaced
}

void TZipWriter::RefuseDamagedArchive() const {
    // A directory of more records than the format counts without ZIP64 cannot be written back.
    if (EntryCount() > MaxEntries)
        throw EZipFormatError(Quoted(ZipName()) + " holds " + std::to_string(EntryCount()) +
                              " entries, more than a zip archive can hold without ZIP64 (" +
                              "its end record counts " +
                              std::to_string(ListedEntries().value_or(0)) +
                              "); it was left as it was");
    // Entries the scan did not find would be lost by writing what it found.
    const std::optional<int> listed = ListedEntries();
    if (!ScannedLocalHeaders() || !listed || EntryCount() >= *listed) return;
    throw EZipFormatError(Quoted(ZipName()) + " is damaged: its end record lists " +
                          std::to_string(*listed) + " entries, but only " +
                          std::to_string(EntryCount()) + " could be found; it was left as it was");
}

void TZipWriter::CopyPreamble(TZipCall& call) {
    // Bytes in front of the first entry (a self-extractor's program, say) stay in front.
    const std::shared_ptr<TSortedZip>& entries = ArchiveEntries();
    if (ScannedLocalHeaders() || !entries || entries->Count() == 0) return;
    const std::uint64_t first = entries->Items(0).RelativeOffset;
    if (first <= ArchiveStream().Size()) CopyBytes(call, 0, first);
}

void TZipWriter::CopyBytes(TZipCall& call, std::uint64_t from, std::uint64_t length) {
    TBufferedFileStream& in = ArchiveStream();
    TStream& out = *call.out;
    in.SetPosition(from);
    std::vector<unsigned char>& block = call.copyBuffer;
    block.resize(CopyBlock);
    for (std::uint64_t left = length; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        in.ReadBuffer(block.data(), n);
        out.WriteBuffer(block.data(), n);
        if (DoProcessMessages()) ui::DoProcessMessages();
        left -= n;
    }
}

void TZipWriter::CarryOver(TZipCall& call) {
    // The first unmatched FilesList entry for each stored name, in list order.
    std::unordered_map<std::string, std::deque<std::size_t>> byStoredName;
    for (std::size_t i = 0; i < FilesList().size(); ++i)
        if (const std::optional<std::string> stored = StoredNameOf(FilesList()[i]))
            byStoredName[EntryNameKey(*stored)].push_back(i);
    std::vector<bool> matched(FilesList().size(), false);

    const std::shared_ptr<TSortedZip> old = ArchiveEntries();
    for (int i = 0; old && i < old->Count(); ++i) {
        if (old->Items(i).HasComment()) ReadEntryComment(i);
        auto entry = std::make_shared<TZipHeaderInfo>(old->Items(i));

        const auto found = byStoredName.find(NameKeyOf(*entry));
        if (found != byStoredName.end() && !found->second.empty()) {
            const std::size_t match = found->second.front();
            found->second.pop_front();
            matched[match] = true;
            const std::string& path = FilesList()[match];
            if (options_.zipAction == zaReplace || IsNewerThan(path, *entry)) {
                if (TZipEntryPtr added = CompressFile(call, path)) {
                    AddEntry(call, added);
                    ++call.count;
                    if (options_.dispose) call.toDispose.emplace_back(path, added);
                    continue;
                }
            }
        }
        CopyEntry(call, entry);
    }

    std::vector<std::string> rest;
    for (std::size_t i = 0; i < FilesList().size(); ++i)
        if (!matched[i]) rest.push_back(FilesList()[i]);
    FilesList() = std::move(rest);
}

void TZipWriter::CopyEntry(TZipCall& call, TZipEntryPtr entry) {
    TBufferedFileStream& in = ArchiveStream();
    const std::uint64_t size = in.Size();
    const std::uint64_t offset = entry->RelativeOffset;
    const auto fail = [&](const std::string& why) {
        return EZipFormatError("Cannot copy entry " + Quoted(entry->FullName()) + " of " +
                               Quoted(ZipName()) + ": " + why + "; the archive was left as it was");
    };
    if (entry->CompressedSize == 0xFFFFFFFF || entry->UncompressedSize == 0xFFFFFFFF ||
        entry->RelativeOffset == 0xFFFFFFFF || entry->DiskNumberStart == 0xFFFF)
        throw fail("it uses ZIP64 records, which this program cannot update");

    if (offset + LocalHeaderFixedSize > size)
        throw fail("its local header at offset " + std::to_string(offset) +
                   " lies outside the archive");
    in.SetPosition(offset);
    TZipHeaderInfo local;
    if (!local.ReadLocalFromStream(in))
        throw fail("there is no local header at offset " + std::to_string(offset));
    const std::uint64_t extraStart = in.Position();  // right after the name
    const std::uint16_t extraLength = local.ExtraFieldLength;
    const std::uint64_t dataEnd = extraStart + extraLength + entry->CompressedSize;
    if (dataEnd > size) throw fail("its data lies outside the archive");

    // A data descriptor follows the data, with or without its signature.
    std::uint64_t descriptor = 0;
    if (entry->HasDataDescriptor()) {
        unsigned char signature[4];
        descriptor = 12;
        if (dataEnd + 4 <= size) {
            in.SetPosition(dataEnd);
            in.ReadBuffer(signature, sizeof signature);
            if (le::Get32(signature) == DataDescriptorSignature) descriptor = 16;
        }
        if (dataEnd + descriptor > size) throw fail("its data descriptor lies outside the archive");
    }

    std::string extra(extraLength, '\0');
    in.SetPosition(extraStart);
    in.ReadBuffer(extra.data(), extra.size());
    if (HasZip64Extra(extra)) throw fail("it uses ZIP64 records, which this program cannot update");

    // The new local header announces the old local extra field, which is copied with the data
    // and the descriptor; the central record keeps its own extra field (CentralExtraField).
    TStream& out = *call.out;
    entry->ExtraFieldLength = extraLength;
    const std::uint64_t total = extraLength + entry->CompressedSize + descriptor;
    if (out.Position() + entry->LocalSize() + total > MaxSize32)
        throw EZipFormatError(Quoted(ZipName()) +
                              " would grow past 4 GiB, more than a zip archive can hold");
    entry->SaveLocalToStream(out);
    entry->ExtraFieldLength = static_cast<std::uint16_t>(entry->CentralExtraField.size());
    CopyBytes(call, extraStart, total);
    AddEntry(call, entry);
}

void TZipWriter::AddEntry(TZipCall& call, TZipEntryPtr entry) {
    if (call.order->Count() >= MaxEntries)
        throw EZipFormatError(
            Quoted(ZipName()) +
            " would hold more than 65,534 entries, more than a zip archive can hold without ZIP64");
    const auto [same, added] = call.byKey.emplace(NameKeyOf(*entry), entry);
    if (!added)
        throw EListError("Duplicate Object index: " + Quoted(same->second->FullName()) + " and " +
                         Quoted(entry->FullName()) + " in " + Quoted(ZipName()) +
                         " compare as the same name");
    call.byName->Add(entry);
    call.order->Add(entry);
    call.end.EntriesOnThisDisk = call.end.TotalEntries =
        static_cast<std::uint16_t>(call.order->Count());
}

TZipEntryPtr TZipWriter::CompressFile(TZipCall& call, const std::string& path) {
    call.fileRead = 0;
    auto entry = std::make_shared<TZipHeaderInfo>();
    files::TDirEntry info{};
    if (!files::GetEntryInfo(path, info) || (info.attributes & files::faDirectory) != 0)
        return nullptr;
    const std::optional<std::string> folder =
        options_.storePaths ? DirectoryOf(path) : std::optional<std::string>(std::string());
    if (!folder) {
        const bool underRoot = options_.relativePaths && !RootDir().empty();
        ReportFileError(path, Quoted(path) + " lies outside " +
                                  (underRoot ? "the root folder " + Quoted(RootDir())
                                             : std::string("the current folder")) +
                                  ", above which no stored name may lie; it was left out");
        return nullptr;
    }
    std::unique_ptr<TBufferedFileStream> source;
    try {
        source = std::make_unique<TBufferedFileStream>(path, fmOpenReadShared);
    } catch (const EFOpenError& e) {
        ReportFileError(path, std::string(e.what()) + "; it was left out");
        return nullptr;
    }
    // On Linux readers take the file mode from the high half (the host is Unix).
    entry->VersionMadeBy = OwnVersionMadeBy;
    entry->ExternalAttributes = info.attributes | (source->UnixMode() << 16);
    const std::uint64_t size = source->Size();
    if (size > MaxSize32)
        throw EZipFormatError("Cannot add " + Quoted(path) + " to " + Quoted(ZipName()) +
                              ": a zip archive cannot hold a file of 4 GiB or more");
    entry->LastModDateTime = source->LastWriteDosDateTime();
    entry->UncompressedSize = static_cast<std::uint32_t>(size);
    entry->SetFilename(files::ExtractFileName(path));
    entry->SetDirectory(*folder);
    entry->InternalAttributes = 2;
    entry->DiskNumberStart = 0;  // single-file archives only

    const auto kept = call.byKey.find(NameKeyOf(*entry));
    if (kept != call.byKey.end()) {
        if (OnSkippingFile) {
            // The kept entry's place in the by-name list, among those the list takes as equal.
            int existing = 0;
            call.byName->Find(*entry, existing);
            while (call.byName->Entry(existing) != kept->second) ++existing;
            // The handler looks the entry already there up through the sorted view.
            struct TRestoreView {
                TZipWriter& writer;
                std::shared_ptr<TSortedZip> view;
                ~TRestoreView() { writer.ExchangeSortedView(view); }
            } restoreView{*this, ExchangeSortedView(call.byName)};
            OnSkippingFile(*this, srDuplicateName, existing, path);
        }
        call.totalBytes -= static_cast<std::int64_t>(size);
        return nullptr;
    }
    bool skip = false;
    if (OnStartZip) OnStartZip(*this, path, *entry, skip);
    if (skip) {
        call.totalBytes -= static_cast<std::int64_t>(size);
        return nullptr;
    }

    TStream& out = *call.out;
    entry->SaveLocalToStream(out);  // provisional CRC and sizes, rewritten below
    call.crc = 0;
    // A read that comes back short has met the end of the file: the next one is not made.
    bool ended = false;
    const TDeflateReadFn read = [&](void* buffer, std::size_t count) -> std::size_t {
        const std::size_t got = ended ? 0 : source->Read(buffer, count);
        ended = got < count;
        if (got == 0) return 0;
        call.fileRead += got;
        if (call.fileRead > MaxSize32)
            throw EZipFormatError(Quoted(path) + " grew to 4 GiB or more while it was compressed");
        if (OnFilePercentDone)
            OnFilePercentDone(*this, RoundedPercent(call.fileRead, entry->UncompressedSize));
        call.totalRead += got;
        if (OnTotalPercentDone) {
            int percent = 0;
            if (call.totalBytes > 0) {
                const auto total = static_cast<std::uint64_t>(call.totalBytes);
                if (call.totalRead > total)
                    throw EAssertionFailed("Total Done more than total (" +
                                           std::to_string(call.totalRead) + " > " +
                                           std::to_string(total) + ")");
                percent = RoundedPercent(call.totalRead, total);
            }
            OnTotalPercentDone(*this, percent);
        }
        call.crc = Crc32Update(call.crc, buffer, got);
        return got;
    };
    const TDeflateWriteFn write = [&](const void* buffer, std::size_t count) {
        if (out.Position() + count > MaxSize32)
            throw EZipFormatError(Quoted(ZipName()) +
                                  " would grow past 4 GiB, more than a zip archive can hold");
        out.WriteBuffer(buffer, count);
        if (DoProcessMessages()) ui::DoProcessMessages();
    };
    const std::uint64_t compressed = deflater_->Compress(*entry, read, write);

    // The sizes and CRC describe the bytes actually read, should the file have changed size.
    entry->CompressedSize = static_cast<std::uint32_t>(compressed);
    entry->UncompressedSize = static_cast<std::uint32_t>(call.fileRead);
    entry->Crc32 = call.crc;
    const std::uint64_t end = out.Position();
    out.SetPosition(entry->RelativeOffset);
    entry->SaveLocalToStream(out);
    out.SetPosition(end);
    source.reset();
    if (OnEndZip)
        OnEndZip(*this, path, entry->UncompressedSize, entry->CompressedSize, entry->Crc32,
                 out.Size());
    return entry;
}

void TZipWriter::WriteCentralDirectory(TZipCall& call) {
    TStream& out = *call.out;
    const auto tooLarge = [&] {
        return EZipFormatError(Quoted(ZipName()) +
                               " would grow past 4 GiB, more than a zip archive can hold");
    };
    const std::uint64_t start = out.Position();
    if (start > MaxSize32) throw tooLarge();
    call.end.CentralDirectoryOffset = static_cast<std::uint32_t>(start);
    call.end.CentralStartDisk = 0;
    for (int i = 0; i < call.order->Count(); ++i) {
        TZipHeaderInfo& entry = call.order->Items(i);
        entry.CentralOffset =
            static_cast<std::uint32_t>(out.Position());  // as a reader of the new file sees it
        entry.SaveCentralToStream(out);
    }
    const std::uint64_t finish = out.Position();
    if (finish + call.end.EndCentralSize() > MaxSize32) throw tooLarge();
    call.end.CentralDirectorySize = static_cast<std::uint32_t>(finish - start);
    call.end.ThisDiskNumber = 0;
    call.end.ZipCommentOffset = finish + EndCentralFixedSize;
    call.end.SaveToStream(out);
}
