#include "release/ReleaseDraft.h"

#include "platform/Files.h"
#include "platform/HiveFormat.h"

namespace {

// The file is a hive of one key, each text a binary value, so that any byte comes back as it
// went.
const char* const DraftKey = "HKEY_CURRENT_USER\\Release in progress";

// Each line ends in a line feed, so that an empty last line comes back too. No line holds one:
// lines are split at line breaks, and a tag cell takes one line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The texts of a draft with their value names, for writing and reading alike.
template <class Draft, class Visit>
void EachText(Draft& draft, Visit visit) {
    visit("releaseNotes", draft.releaseNotes);
    visit("installNotes", draft.installNotes);
    visit("nfo", draft.nfo);
    visit("fileIdDiz", draft.fileIdDiz);
}

template <class Draft, class Visit>
void EachBox(Draft& draft, Visit visit) {
    visit("targetFolder", draft.targetFolder);
    visit("outerFiles", draft.outerFiles);
    visit("innerFiles", draft.innerFiles);
    visit("sourceFolder", draft.sourceFolder);
    visit("baseFolder", draft.baseFolder);
}

}  // namespace

std::string ReleaseDraftPath(const std::string& folder) {
    return folder + "release-in-progress.reg";
}

void WriteReleaseDraft(const std::string& path, const TReleaseDraft& draft) {
    Hive hive;
    THiveKey& key = hive.Create(DraftKey);
    std::vector<std::string> tags;
    for (const TTagRow& row : draft.tags) {
        tags.push_back(row.name);
        tags.push_back(row.value);
    }
    key.Set("tags", {RegBinary, Joined(tags)});
    EachText(draft, [&key](const char* name, const std::vector<std::string>& lines) {
        key.Set(name, {RegBinary, Joined(lines)});
    });
    EachBox(draft, [&key](const char* name, const std::string& text) {
        key.Set(name, {RegBinary, text});
    });
    files::ForceDirectories(files::ExtractFileDir(path));
    files::WriteFileAtomically(path, FormatHive(hive));
}

std::optional<TReleaseDraft> ReadReleaseDraft(const std::string& path) {
    if (!files::FileExists(path)) return std::nullopt;
    try {
        const Hive hive = ParseHive(files::ReadFileBytes(path));
        const THiveKey* key = hive.Find(DraftKey);
        if (!key) return std::nullopt;
        auto text = [key](const char* name) {
            const TRegValue* value = key->Find(name);
            return value ? value->data : std::string();
        };
        TReleaseDraft draft;
        const std::vector<std::string> tags = Split(text("tags"));
        for (std::size_t i = 0; i + 1 < tags.size(); i += 2)
            draft.tags.push_back({tags[i], tags[i + 1]});
        EachText(draft, [&text](const char* name, std::vector<std::string>& lines) {
            lines = Split(text(name));
        });
        EachBox(draft, [&text](const char* name, std::string& box) { box = text(name); });
        return draft;
    } catch (const Exception&) {
        return std::nullopt;  // a damaged draft is not worth a question
    }
}
