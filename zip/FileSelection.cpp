#include "zip/FileSelection.h"

#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "zip/DirSearch.h"
#include "zip/Wildcard.h"

namespace {

// The directory listing's view of one path: a path ending in a separator names nothing.
bool LookUp(const std::string& path, files::DirEntry& info) {
    return !files::ExtractFileName(path).empty() && files::GetEntryInfo(path, info);
}

// The freshen test: is there an archive entry of the path's stored name (ByName comparison)?
class TFreshenFilter {
public:
    explicit TFreshenFilter(const TFileSelectionOptions& options)
        : options_(options), byName_(AcceptDuplicates, ByName) {
        if (!options.Freshen || !options.Existing) return;
        for (int i = 0; i < options.Existing->Count(); ++i) byName_.Add(options.Existing->Entry(i));
    }

    bool Keeps(const std::string& path) const {
        if (!options_.Freshen) return true;
        const std::string stored = options_.StoredName(path);
        TZipHeaderInfo key;
        key.SetDirectory(files::ExtractFilePath(stored));
        key.SetFilename(files::ExtractFileName(stored));
        int at = 0;
        return byName_.Find(key, at);
    }

private:
    const TFileSelectionOptions& options_;
    TSortedZip byName_;
};

}  // namespace

std::int64_t ExpandFilesList(std::vector<std::string>& filesList,
                             const TFileSelectionOptions& options) {
    const TFreshenFilter freshen(options);
    std::int64_t total = 0;
    std::vector<std::string> patterns;
    std::vector<std::string> kept;
    for (const std::string& item : filesList) {
        if (HasWildcards(item)) {
            patterns.push_back(item);
            continue;
        }
        const std::string path =
            files::ExtractFilePath(item).empty() ? options.RootDir + item : item;
        files::DirEntry info{};
        if (!LookUp(path, info)) {
            if (options.OnNoSuchFile) options.OnNoSuchFile(path);
            continue;
        }
        if (!freshen.Keeps(path)) continue;
        kept.push_back(path);
        // A folder passes here (the writer skips it later) but adds no bytes to compress.
        if ((info.attributes & files::faDirectory) == 0)
            total += static_cast<std::int64_t>(info.size);
    }

    const std::string zipPath = files::FullPath(options.ZipName);
    for (const std::string& pattern : patterns) {
        const std::string folder = files::ExtractFilePath(pattern);
        TDirSearch search(folder.empty() ? options.RootDir : folder, options.Recurse,
                          files::ExtractFileName(pattern));
        files::DirEntry info{};
        for (std::string path = search.NextFile(info); !path.empty();
             path = search.NextFile(info)) {
            if (SameTextAscii(files::FullPath(path), zipPath) || !freshen.Keeps(path)) continue;
            kept.push_back(path);
            total += static_cast<std::int64_t>(info.size);
        }
    }
    filesList = std::move(kept);
    return total;
}
