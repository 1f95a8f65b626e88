#include "zip/FileSelection.h"

#include <unordered_set>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "zip/DirSearch.h"
#include "zip/EntryName.h"
#include "zip/Wildcard.h"

namespace {

// The directory listing's view of one path: a path ending in a separator names nothing.
bool LookUp(const std::string& path, files::TDirEntry& info) {
    return !files::ExtractFileName(path).empty() && files::GetEntryInfo(path, info);
}

// The freshen test: is there an archive entry of the path's stored name (compared as
// EntryNameKey compares)?
class TFreshenFilter {
public:
    explicit TFreshenFilter(const TFileSelectionOptions& options) : options_(options) {
        if (!options.Freshen || !options.Existing) return;
        for (int i = 0; i < options.Existing->Count(); ++i)
            names_.insert(
                EntryNameKey(files::NormalizeSeparators(options.Existing->Items(i).FullName())));
    }

    bool Keeps(const std::string& path) const {
        if (!options_.Freshen) return true;
        const std::optional<std::string> stored = options_.StoredName(path);
        return stored && names_.contains(EntryNameKey(*stored));
    }

private:
    const TFileSelectionOptions& options_;
    std::unordered_set<std::string> names_;
};

// The archive being written, recognised under any name.
class TArchiveFilter {
public:
    explicit TArchiveFilter(const std::string& zipName)
        : fullPath_(files::FullPath(zipName)), id_(files::FileIdOf(zipName)) {
        files::TDirEntry info{};
        if (id_ && files::GetEntryInfo(zipName, info)) size_ = info.size;
    }

    bool IsArchive(const std::string& path, const files::TDirEntry& info) const {
        if (!id_) return SameTextAscii(files::FullPath(path), fullPath_);
        return info.size == size_ && files::FileIdOf(path) == id_;  // the size saves most looks
    }

private:
    std::string fullPath_;
    std::optional<files::TFileId> id_;
    std::uint64_t size_ = 0;
};

// Whether a plain entry whose last part holds a backslash also names, taken as it is typed, a
// file whose name holds that backslash (Linux allows it). With either slash separating folders
// it names another file: a\b.txt is b.txt in the folder a.
bool AlsoNamesAFileWithABackslash(const std::string& path) {
    if (files::PathDelim == '\\') return false;  // no Windows name holds one
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('\\') == std::string::npos) return false;
    try {
        for (const files::TDirEntry& entry :
             files::ListDirectory(slash == std::string::npos ? "." : path.substr(0, slash + 1)))
            if (entry.name == name) return true;
    } catch (const EInOutError&) {}
    return false;
}

}  // namespace

std::int64_t ExpandFilesList(std::vector<std::string>& filesList,
                             const TFileSelectionOptions& options) {
    const TFreshenFilter freshen(options);
    const TArchiveFilter archive(options.ZipName);
    std::int64_t total = 0;
    std::vector<std::string> patterns;
    std::vector<std::string> kept;
    // A name holding a backslash, which zip archives take for a folder separator.
    const auto unstorable = [&](const std::string& path, const std::string& what) {
        if (options.OnFileError)
            options.OnFileError(path, "\"" + path + "\" " + what +
                                          "; a zip archive takes a backslash for a folder "
                                          "separator, so that name cannot be stored as it is; "
                                          "it was left out");
    };
    for (const std::string& item : filesList) {
        if (HasWildcards(item)) {
            patterns.push_back(item);
            continue;
        }
        const std::string path =
            files::ExtractFilePath(item).empty() ? options.RootDir + item : item;
        if (AlsoNamesAFileWithABackslash(path)) {
            unstorable(path,
                       "names a file whose name holds a backslash as well as one in a folder");
            continue;
        }
        files::TDirEntry info{};
        if (!LookUp(path, info)) {
            if (options.OnNoSuchFile) options.OnNoSuchFile(path);
            continue;
        }
        if (archive.IsArchive(path, info) || !freshen.Keeps(path)) continue;
        kept.push_back(path);
        // A folder passes here (the writer skips it later) but adds no bytes to compress.
        if ((info.attributes & files::faDirectory) == 0)
            total += static_cast<std::int64_t>(info.size);
    }

    for (const std::string& pattern : patterns) {
        const std::string folder = files::ExtractFilePath(pattern);
        TDirSearch search(folder.empty() ? options.RootDir : folder, options.Recurse,
                          files::ExtractFileName(pattern));
        files::TDirEntry info{};
        for (std::string path = search.NextFile(info); !path.empty();
             path = search.NextFile(info)) {
            if (HoldsBackslash(info)) {
                unstorable(path, "is a name holding a backslash");
                continue;
            }
            if (archive.IsArchive(path, info) || !freshen.Keeps(path)) continue;
            kept.push_back(path);
            total += static_cast<std::int64_t>(info.size);
        }
    }
    filesList = std::move(kept);
    return total;
}
