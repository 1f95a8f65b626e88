// TZipReader: the settings shared with the zip writer and the reading side of an existing
// archive: its directory loaded into memory in archive order (and on request in another
// order), damaged archives rebuilt from their local headers, comments fetched on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zip/BufferedStream.h"
#include "zip/DosDateTime.h"
#include "zip/ZipRecords.h"

enum TIncompleteZipMode { izAssumeMulti, izAssumeBad };

// Why a file was left out of an archive (OnSkippingFile).
enum TSkipReason { srNone = 0, srDuplicateName = 1 };

class TZipReader {
public:
    TZipReader();
    virtual ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Settings.
    const std::string& ZipName() const { return zipName_; }
    // Another name (compared without regard to case) forgets everything loaded; the same name
    // in other case keeps the directory until OpenArchive finds the file is not the same.
    void SetZipName(const std::string& name);
    const std::string& RootDir() const { return rootDir_; }
    void SetRootDir(const std::string& dir);  // gets a trailing separator unless empty
    const std::string& DestDir() const { return destDir_; }
    void SetDestDir(const std::string& dir);  // one trailing separator removed
    std::vector<std::string>& FilesList() { return filesList_; }
    const std::vector<std::string>& FilesList() const { return filesList_; }
    void SetFilesList(const std::vector<std::string>& list) { filesList_ = list; }
    TZipSortMode SortMode() const { return sortMode_; }
    TIncompleteZipMode IncompleteZipMode() const { return incompleteZipMode_; }
    void SetIncompleteZipMode(TIncompleteZipMode mode) { incompleteZipMode_ = mode; }
    bool KeepZipOpen() const { return keepZipOpen_; }
    void SetKeepZipOpen(bool keep) { keepZipOpen_ = keep; }
    bool DoProcessMessages() const { return doProcessMessages_; }
    void SetDoProcessMessages(bool process) { doProcessMessages_ = process; }

    // Events; each is called only when set.
    std::function<void(TZipReader& Sender, TIncompleteZipMode& IncompleteMode)> OnInCompleteZip;
    std::function<void(TZipReader& Sender, int Percent)> OnFilePercentDone;
    std::function<void(TZipReader& Sender, int Percent)> OnTotalPercentDone;
    // FileIndex: the entry kept, in the sorted view while the handler runs; FName: the file
    // left out.
    std::function<void(TZipReader& Sender, TSkipReason Reason, int FileIndex,
                       const std::string& FName)>
        OnSkippingFile;

    // Opens the archive (EFOpenError when it cannot) and loads its directory unless the loaded
    // one is still valid: the same file, unchanged since it was loaded (TFileStamp).
    void OpenArchive();
    void CloseArchive();  // unless KeepZipOpen
    // Closes the archive whatever KeepZipOpen says, forgets the directory and empties ZipName.
    void ResetArchiveState();
    // Reads the directory of the open archive. Raises EIncompleteZip "Incomplete Zip File"
    // (no end record, izAssumeMulti), EListError "Duplicate Object index" (two central records
    // for one local header) and EZipFormatError for an archive spread over several disks or in
    // ZIP64 form (or larger than 4 GiB). The central records are read over the directory's
    // size and its count, which may disagree (CountDisagrees). A directory that is not at the
    // offset the end record gives but right before the end record (bytes were put in front of
    // the archive) is read there, and the entries' offsets are shifted by as much. An empty
    // file under izAssumeMulti raises EIncompleteZip that says so.
    void LoadDirectory();
    // Rebuilds the sorted view in `mode` and makes it the SortMode.
    void ApplySortMode(TZipSortMode mode);

    int EntryCount() const;
    // Indexed access goes through the sorted view; an index outside 0..EntryCount()-1 raises
    // EListError "Index %d is out of range".
    TZipHeaderInfo& Entry(int index);
    const TZipHeaderInfo& Entry(int index) const;
    // The entry's date; the current date-time when the stored value is not a valid one.
    TDateTime EntryDateTime(int index) const;
    // Comments are read from the archive the first time they are asked for.
    std::string ReadEntryComment(int index);
    std::string ReadArchiveComment();

    const TEndCentral& EndCentral() const { return endCentral_; }
    bool ScannedLocalHeaders() const { return scanned_; }
    // The number of entries the end record lists, when one was found: after a scan it may be
    // more than the scan found, which means entries were lost to it.
    std::optional<int> ListedEntries() const { return listedEntries_; }
    // Whether that count differs from the entries loaded: a directory holding more records than
    // its end record counts (a count wrapped at 65,536 among them, which writers without ZIP64
    // leave), fewer, or a scan that found another number.
    bool CountDisagrees() const { return listedEntries_ && *listedEntries_ != EntryCount(); }

protected:
    // What the writer, which rebuilds the archive this side describes, needs of it.
    TBufferedFileStream& ArchiveStream();  // the open archive; EAssertionFailed when closed
    // Closes the open archive file, as it must be before the file is replaced.
    void CloseArchiveFile() { archive_.reset(); }
    // The loaded directory in archive order; null when none is loaded.
    const std::shared_ptr<TSortedZip>& ArchiveEntries() const { return entries_; }
    // Makes `entries` (in archive order) and `end` the loaded directory of ZipName as the file
    // is now, so that it is reused while the file stays unchanged.
    void AdoptDirectory(std::shared_ptr<TSortedZip> entries, const TEndCentral& end);
    // Lets indexed access (Entry) go through `view` for a while; returns the view it replaces,
    // to be put back the same way.
    std::shared_ptr<TSortedZip> ExchangeSortedView(std::shared_ptr<TSortedZip> view);

private:
    // `index` when it names an entry of the sorted view; else EListError.
    int CheckedIndex(int index) const;
    // Rebuilds the entry list from the local headers; false when none is found.
    bool ScanLocalHeaders();
    // Forgets the loaded directory (lists, end record, stamp, scan flag).
    void ForgetDirectory();
    // Remembers ZipName's present stamp as that of the loaded directory.
    void RememberArchiveStamp();
    // Raises EZipFormatError when the end record just read belongs to a ZIP64 archive.
    void RefuseZip64(TStream& stream) const;
    // Raises EZipFormatError for a file larger than 4 GiB, which only ZIP64 can address.
    void RefuseBeyond4GiB(TStream& stream) const;

    std::string zipName_;
    std::string rootDir_;
    std::string destDir_;
    std::vector<std::string> filesList_;
    TZipSortMode sortMode_ = ByNone;
    TIncompleteZipMode incompleteZipMode_ = izAssumeMulti;
    bool keepZipOpen_ = false;
    bool doProcessMessages_ = true;

    // Loaded state.
    std::unique_ptr<TBufferedFileStream> archive_;  // open archive, or none
    std::shared_ptr<TSortedZip> entries_;  // archive order (ByNone, RejectDuplicates), or none
    std::shared_ptr<TSortedZip> sorted_;   // entries_ itself for ByNone, else a second list
    TEndCentral endCentral_;
    std::optional<TFileStamp> loadedStamp_;  // the archive file entries_ was loaded from, if known
    bool scanned_ = false;
    std::optional<int> listedEntries_;
};
