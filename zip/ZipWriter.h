// TZipWriter: writes the archive named ZipName from the files FilesList names, compressing
// each with deflate; an archive that exists already is rebuilt with its other entries copied
// as raw bytes. The archive is written to a temporary file beside it and renamed over it at
// the end, so a failed call leaves the old archive as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zip/BufferedStream.h"
#include "zip/ZipReader.h"

// What happens to an existing entry of the same name: replaced always (zaReplace), or only by
// a newer file (zaUpdate, which also adds new files, and zaFreshen, which adds none).
enum TZipAction { zaUpdate, zaReplace, zaFreshen };

enum TMultiMode { mmNone, mmSpan, mmBlocks };

// Multi-volume settings; this program writes single-file archives only (mmNone).
struct TMultiZipInfo {
    TMultiMode MultiMode = mmNone;
    std::uint32_t BlockSize = 1457600;
    std::uint32_t FirstBlockSize = 1457600;
    bool CheckDiskLabels = true;
    bool WriteDiskLabels = true;
};

// The writer's settings as one value, to be handed whole to another writer (SetOptions).
struct TZipOptions {
    int packLevel = 6;
    bool storeOnly = false;
    bool writeUnchanged = true;
    bool recurse = false;
    bool dispose = false;
    bool storePaths = false;
    bool relativePaths = false;
    bool storeVolumes = false;
    TZipAction zipAction = zaUpdate;
    TMultiZipInfo multiZipInfo;
    bool keepOutputCrc = false;
};

struct TZipCall;
namespace files {
class TAtomicFile;
}

class TDeflater;

class TZipWriter : public TZipReader {
public:
    TZipWriter();
    ~TZipWriter() override;

    // All the settings below at once. The tied path switches are taken as the value has them.
    const TZipOptions& Options() const { return options_; }
    void SetOptions(const TZipOptions& options) { options_ = options; }

    int PackLevel() const { return options_.packLevel; }
    void SetPackLevel(int level) { options_.packLevel = level; }  // 0 to 9; others are clamped
    // Every file stored unchanged (method 0), whatever PackLevel says.
    bool StoreOnly() const { return options_.storeOnly; }
    void SetStoreOnly(bool store) { options_.storeOnly = store; }
    // Whether ZipFiles writes the archive also when it compressed no file: an empty new archive,
    // or an existing one written again. Without it such a call leaves everything as it was.
    bool WriteUnchanged() const { return options_.writeUnchanged; }
    void SetWriteUnchanged(bool write) { options_.writeUnchanged = write; }
    bool Recurse() const { return options_.recurse; }
    void SetRecurse(bool recurse) { options_.recurse = recurse; }
    bool Dispose() const { return options_.dispose; }
    void SetDispose(bool dispose) { options_.dispose = dispose; }
    // The path switches are tied: clearing StorePaths clears the other two; setting
    // RelativePaths sets StorePaths and Recurse; setting StoreVolumes sets StorePaths.
    bool StorePaths() const { return options_.storePaths; }
    void SetStorePaths(bool store);
    bool RelativePaths() const { return options_.relativePaths; }
    void SetRelativePaths(bool relative);
    bool StoreVolumes() const { return options_.storeVolumes; }
    void SetStoreVolumes(bool store);
    TZipAction ZipAction() const { return options_.zipAction; }
    void SetZipAction(TZipAction action) { options_.zipAction = action; }
    TMultiZipInfo& MultiZipInfo() { return options_.multiZipInfo; }
    // With KeepOutputCrc set, the writer's own output stream keeps the CRC-32 of the archive's
    // bytes as they are written (TCrc32FileStream), and OutputCrc gives that of the archive the
    // last successful ZipFiles wrote: a release's SFV file lists it without reading the zip
    // again. A subclass that supplies its own stream (CreateOutputStream) keeps no CRC.
    bool KeepOutputCrc() const { return options_.keepOutputCrc; }
    void SetKeepOutputCrc(bool keep) { options_.keepOutputCrc = keep; }
    std::uint32_t OutputCrc() const { return outputCrc_; }

    // Events; each is called only when set.
    std::function<void(TZipWriter& Sender, int NumFiles, std::int64_t TotalBytes,
                       TEndCentral& EndCentralRecord, bool& StopNow)>
        OnStartZipInfo;
    std::function<void(TZipWriter& Sender, const std::string& FName, TZipHeaderInfo& ZipHeader,
                       bool& Skip)>
        OnStartZip;
    // After each file compressed: the bytes read of it and their CRC-32, as its entry records them.
    std::function<void(TZipWriter& Sender, const std::string& FName, std::uint32_t UncompressedSize,
                       std::uint32_t CompressedSize, std::uint32_t Crc32,
                       std::uint64_t CurrentZipSize)>
        OnEndZip;
    std::function<void(TZipWriter& Sender, const std::string& FName, bool& Skip)> OnDisposeFile;
    std::function<void(TZipWriter& Sender, const std::string& FName)> OnNoSuchFile;
    // A file that exists but is left out: it cannot be opened or read, it is not a regular
    // file, or its stored name would lie above the folder names are stored relative to.
    // `Message` says which file and why.
    std::function<void(TZipWriter& Sender, const std::string& FName, const std::string& Message)>
        OnFileError;

    // Writes the archive; returns the number of files compressed into it (replacements
    // included, entries copied unchanged not). Rewrites FilesList in place. Any failure leaves
    // the archive as it was, the reader side's view of it unchanged, and raises. An archive
    // reached through a symbolic link is written where the link points.
    int ZipFiles();
    // ZipFiles without its last step, for a caller that puts the archive in place itself, later
    // and perhaps on another thread: the archive written to its temporary file and closed, the
    // old archive closed. Commit on the answer flushes it to the disk and renames it over the
    // archive; dropping it discards it. Dispose does not apply, and the reader side keeps no
    // directory.
    std::unique_ptr<files::TAtomicFile> ZipFilesUncommitted();

    // The name (Directory followed by Filename, platform separators) under which the file at
    // `path` is stored with the present path switches; always relative, without "." and ".."
    // parts. None when it would lie above the folder it is relative to (RootDir with
    // RelativePaths, else the current folder for a relative path).
    std::optional<std::string> StoredNameOf(const std::string& path) const;

protected:
    // The output stream on the temporary file; tests put a fault-injecting stream here.
    virtual std::unique_ptr<TBufferStream> CreateOutputStream(const std::string& path);

private:
    // Everything ZipFiles does before the archive is renamed into place.
    void WriteToTemporary(TZipCall& call);
    std::optional<std::string> DirectoryOf(const std::string& path) const;
    void RefuseDamagedArchive() const;
    void CopyPreamble(TZipCall& call);
    // Copies `length` bytes of the old archive from `from` to the output position.
    void CopyBytes(TZipCall& call, std::uint64_t from, std::uint64_t length);
    void CarryOver(TZipCall& call);
    void ReportFileError(const std::string& path, const std::string& message);
    // Compresses one file at the output position; null when it is not added.
    TZipEntryPtr CompressFile(TZipCall& call, const std::string& path);
    void CopyEntry(TZipCall& call, TZipEntryPtr entry);
    void AddEntry(TZipCall& call, TZipEntryPtr entry);
    void WriteCentralDirectory(TZipCall& call);

    TZipOptions options_;
    std::uint32_t outputCrc_ = 0;
    // Kept from archive to archive: its working memory (about 1 MiB, with an entry held for the
    // stored fallback) is taken from the system once, not again for every archive written.
    std::unique_ptr<TDeflater> deflater_;
};
