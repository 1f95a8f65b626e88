#include "release/ReleaseChecks.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FolderLinks.h"
#include "platform/ProgramHome.h"
#include "release/FileIdDizGenerator.h"
#include "release/ReleaseFolder.h"
#include "release/TagFields.h"

namespace {

using Lines = std::vector<std::string>;
using TFindings = std::vector<TFinding>;

constexpr const char* ReleaseNameTag = "release-name";
constexpr const char* DisksTag = "disks";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string Number(std::size_t n) { return std::to_string(n); }

std::string CodePoint(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// The place of a tag row, or of the tag list when there is no such row.
TFindingPlace TagPlace(int row, std::size_t column = 0) {
    return {TFindingSource::Tags, row < 0 ? 0 : static_cast<std::size_t>(row) + 1, column};
}

// An error for each line wider than `width`, at the first column past it; `shown` says, after
// "line is N columns wide; ", what shows the text and how much of it.
void CheckLineWidths(const Lines& lines, TFindingSource source, std::size_t width,
                     const std::string& shown, TFindings& out) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > width)
            out.push_back({TSeverity::Error,
                           {source, i + 1, width + 1},
                           "line is " + Number(lines[i].size()) + " columns wide; " + shown});
}

void CheckFileIdDizSize(const Lines& fileIdDiz, const TCheckLimits& limits, TFindings& out) {
    CheckLineWidths(
        fileIdDiz, TFindingSource::FileIdDiz, limits.fileIdDizWidth,
        "file lists show only " + Number(limits.fileIdDizWidth) + " columns of a file_id.diz", out);
    if (fileIdDiz.size() > limits.fileIdDizLines)
        out.push_back({TSeverity::Error,
                       {TFindingSource::FileIdDiz, limits.fileIdDizLines + 1, 0},
                       "the file_id.diz has " + Number(fileIdDiz.size()) +
                           " lines; file lists show only the first " +
                           Number(limits.fileIdDizLines)});
}

void CheckNfoWidth(const Lines& nfo, const TCheckLimits& limits, TFindings& out) {
    CheckLineWidths(nfo, TFindingSource::Nfo, limits.nfoWidth,
                    "text viewers show " + Number(limits.nfoWidth), out);
}

std::string LostMessage(const codepage::TTextCharacter& ch, const std::string& where,
                        const std::string& became) {
    return Quoted(ch.bytes) + " (" + CodePoint(ch.code) + ") " + where +
           " is not in code page 437: it becomes " + Quoted(became);
}

// A tag value goes into the templates through the ANSI to OEM conversion; a character that does
// not come back from it is lost, unless it only became its ASCII look-alike.
void CheckTagCharacters(const std::vector<TTagRow>& tags, TFindings& out) {
    for (std::size_t row = 0; row < tags.size(); ++row) {
        std::vector<codepage::TTextCharacter> characters =
            codepage::SplitCharacters(tags[row].value);
        for (std::size_t i = 0; i < characters.size(); ++i) {
            std::string became = codepage::OemToChar(codepage::CharToOem(characters[i].bytes));
            if (became != characters[i].bytes && !codepage::AsciiLookAlike(characters[i].code))
                out.push_back(
                    {TSeverity::Error, TagPlace(static_cast<int>(row), i + 1),
                     LostMessage(characters[i], "in tag " + Quoted(tags[row].name), became)});
        }
    }
}

// The editors keep a character that code page 437 holds either as itself or as the glyph one of
// its control bytes draws, and write typographic punctuation as its ASCII look-alike; anything
// else becomes "?".
void CheckNotesCharacters(const Lines& typed, TFindingSource source, const std::string& where,
                          TFindings& out) {
    for (std::size_t line = 0; line < typed.size(); ++line) {
        std::vector<codepage::TTextCharacter> characters = codepage::SplitCharacters(typed[line]);
        for (std::size_t i = 0; i < characters.size(); ++i) {
            char32_t code = characters[i].code;
            if (codepage::UnicodeToCp437(code, false) < 0 &&
                codepage::UnicodeToCp437(code, true) < 0 && !codepage::AsciiLookAlike(code))
                out.push_back({TSeverity::Error,
                               {source, line + 1, i + 1},
                               LostMessage(characters[i], where, "?")});
        }
    }
}

// Reports each field of `name` in the template lines that `value` (code page 437) is too wide
// for, then fills them as the generator does, so that later rows meet the fields it leaves.
void CheckCutFields(const std::vector<TTagRow>& tags, int row, const std::string& name,
                    const std::string& value, const std::string& text, Lines& lines,
                    TFindings& out) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto field = FindTagField(lines[i], name);
        if (!field || value.size() <= field->width) continue;
        std::string tag = row < 0 ? name : tags[static_cast<std::size_t>(row)].name;
        out.push_back({TSeverity::Error, TagPlace(row),
                       "tag " + Quoted(tag) + " does not fit its field in the " + text +
                           " template, line " + Number(i + 1) + ": " +
                           Quoted(codepage::OemToChar(value)) + " is " + Number(value.size()) +
                           " columns wide, the field " + Number(field->width) + "; it becomes " +
                           Quoted(codepage::OemToChar(value.substr(0, field->width)))});
    }
    fillTag(name, value, lines, ' ');
}

void CheckCutValues(const TReleaseDocument& document, const TCheckContext& context,
                    TFindings& out) {
    Lines nfo = context.nfoTemplate;
    for (std::size_t row = 0; row < document.tags.size(); ++row) {
        const TTagRow& tag = document.tags[row];
        CheckCutFields(document.tags, static_cast<int>(row), codepage::CharToOem(tag.name),
                       codepage::CharToOem(tag.value), "NFO", nfo, out);
    }
    Lines fileIdDiz = context.fileIdDizTemplate;
    CheckCutFields(document.tags, FindTagRow(document.tags, ReleaseNameTag), ReleaseNameTag,
                   codepage::CharToOem(document.getTag(ReleaseNameTag, "")), "file_id.diz",
                   fileIdDiz, out);
    CheckCutFields(document.tags, FindTagRow(document.tags, DisksTag), DisksTag,
                   codepage::CharToOem(FileIdDizDisksText(document.getTag(DisksTag, ""))),
                   "file_id.diz", fileIdDiz, out);
}

// Each notes line as wide as the narrowest field of its notes in the NFO template or wider: the
// generator cuts it there, and says only that some line did not fit.
void CheckNotesFit(const Lines& notes, const Lines& nfoTemplate, const char* field,
                   TFindingSource source, const std::string& what, TFindings& out) {
    std::optional<std::size_t> width;
    for (const std::string& line : nfoTemplate)
        if (auto found = FindTagField(line, field))
            width = std::min(width.value_or(found->width), found->width);
    if (!width) return;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].size() < *width) continue;
        out.push_back({TSeverity::Error,
                       {source, i + 1, 0},
                       what + " line is " + Number(notes[i].size()) +
                           " columns wide and does not fit the NFO template's field [" + field +
                           "] of " + Number(*width) + "; it becomes " +
                           Quoted(codepage::OemToChar(notes[i].substr(0, *width)))});
    }
}

bool IsNameStart(char c) { return c >= 'a' && c <= 'z'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

// The name of a tag field left in a line at `start` ("[", a lower-case name of two characters or
// more, blanks or dots, "]"), or empty. One-letter names are left out: "[x]" is a tick box.
std::string LeftFieldName(const std::string& line, std::size_t start) {
    std::size_t end = start + 1;
    if (end >= line.size() || !IsNameStart(line[end])) return {};
    while (end < line.size() && IsNameChar(line[end])) ++end;
    std::string name = line.substr(start + 1, end - start - 1);
    while (end < line.size() && (line[end] == ' ' || line[end] == '.')) ++end;
    if (end >= line.size() || line[end] != ']' || name.size() < 2) return {};
    return name;
}

// `fills` tells whether generating the text again would fill a field of that name.
template <class Fills>
void CheckLeftFields(const Lines& lines, TFindingSource source, const std::string& text,
                     const std::string& fillsNone, Fills fills, TFindings& out) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t start = lines[i].find('['); start != std::string::npos;
             start = lines[i].find('[', start + 1)) {
            std::string name = LeftFieldName(lines[i], start);
            if (name.empty()) continue;
            out.push_back({TSeverity::Error,
                           {source, i + 1, start + 1},
                           "field \"[" + name + "]\" is not filled: " +
                               (fills(name) ? "generate the " + text + " again" : fillsNone)});
        }
}

void CheckLeftFields(const TReleaseDocument& document, TFindings& out) {
    CheckLeftFields(
        document.nfo, TFindingSource::Nfo, "NFO", "no tag has this name; check it in the template",
        [&](const std::string& name) {
            if (name.starts_with("release-notes") || name.starts_with("install-notes")) return true;
            return std::any_of(document.tags.begin(), document.tags.end(), [&](const TTagRow& t) {
                return name.starts_with(LowerAscii(codepage::CharToOem(t.name)));
            });
        },
        out);
    CheckLeftFields(
        document.fileIdDiz, TFindingSource::FileIdDiz, "file_id.diz",
        "the file_id.diz fills only [release-name] and [disks]",
        [](const std::string& name) {
            return name.starts_with(ReleaseNameTag) || name.starts_with(DisksTag);
        },
        out);
}

// The volume count of the "disks" tag; 0 when it is not a number.
unsigned long long VolumeCount(const std::string& disks) {
    if (disks.empty() || disks.size() > 18 ||
        !std::all_of(disks.begin(), disks.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoull(disks);
}

std::string ZipName(const std::string& outerName, unsigned long long number) {
    return outerName + (number < 10 ? "0" : "") + std::to_string(number) + ".zip";
}

void CheckZipNames(const TReleaseDocument& document, const TCheckContext& context, TFindings& out) {
    unsigned long long volumes = VolumeCount(document.getTag(DisksTag, ""));
    if (volumes == 0) return;
    // The first number whose zip name passes eight characters before the extension; the outer
    // name counts in characters, as its box and the name proposals count it.
    const std::size_t length = codepage::SplitCharacters(context.outerName).size();
    std::size_t room = length < 8 ? 8 - length : 0;
    unsigned long long first = 1;
    if (room >= 2)
        for (std::size_t digits = 0; digits < room && first <= volumes; ++digits) first *= 10;
    if (volumes < first) return;
    out.push_back({TSeverity::Warning, TagPlace(FindTagRow(document.tags, DisksTag)),
                   "the release has " + std::to_string(volumes) + " volumes: the zip names from " +
                       ZipName(context.outerName, first) +
                       " on pass eight characters before the extension"});
}

// Without a name the volumes would be hidden files (".arj") and the zips bare numbers, unless
// both their names are given otherwise.
void CheckReleaseName(const TReleaseDocument& document, const TCheckContext& context,
                      TFindings& out) {
    const std::string name = document.getTag(ReleaseNameTag, "");
    if (name.find_first_not_of(" \t") != std::string::npos ||
        (!context.outerName.empty() && !context.innerName.empty()))
        return;
    out.push_back({TSeverity::Error, TagPlace(FindTagRow(document.tags, ReleaseNameTag)),
                   "the release has no name: the zips and the volumes are named after it"});
}

bool IsOuterZip(const std::string& fileName, const std::string& outerName) {
    if (fileName.size() < outerName.size() + 6) return false;
    std::string number = fileName.substr(outerName.size(), fileName.size() - outerName.size() - 4);
    return SameTextAscii(fileName.substr(0, outerName.size()), outerName) &&
           SameTextAscii(fileName.substr(fileName.size() - 4), ".zip") &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A release folder must exist as a name before anything is packed into it, and each of its names
// must be one the file system takes: the archiver otherwise fails with "File name too long".
void CheckReleaseFolderName(const TCheckContext& context, TFindings& out) {
    constexpr std::size_t LongestName = 255;  // bytes, as the file systems count them
    if (context.releaseFolder.empty()) {
        out.push_back({TSeverity::Error,
                       {TFindingSource::ReleaseFolder},
                       "there is no release folder: the base folder and the target folder are "
                       "both empty"});
        return;
    }
    std::size_t start = 0;
    for (std::size_t end; start < context.releaseFolder.size(); start = end + 1) {
        end = context.releaseFolder.find_first_of("/\\", start);  // either separator
        if (end == std::string::npos) end = context.releaseFolder.size();
        if (end - start > LongestName)
            out.push_back({TSeverity::Error,
                           {TFindingSource::ReleaseFolder},
                           "the release folder's name " +
                               Quoted(context.releaseFolder.substr(start, 20) + "...") + " is " +
                               Number(end - start) + " bytes long; file systems take " +
                               Number(LongestName)});
    }
}

void CheckZipsThere(const TCheckContext& context, TFindings& out) {
    if (!files::DirectoryExists(context.releaseFolder)) return;
    std::vector<std::string> zips;
    try {
        for (const files::TDirEntry& entry : files::ListDirectory(context.releaseFolder))
            if (!(entry.attributes & files::faDirectory) &&
                IsOuterZip(entry.name, context.outerName))
                zips.push_back(entry.name);
    } catch (const Exception& error) {
        out.push_back({TSeverity::Warning,
                       {TFindingSource::ReleaseFolder},
                       "the release folder cannot be read: " + std::string(error.what())});
        return;
    }
    if (zips.empty()) return;
    std::sort(zips.begin(), zips.end(), [](const std::string& a, const std::string& b) {
        return LowerAscii(a) < LowerAscii(b);
    });
    std::string names = zips.size() == 1 ? "a zip of this name (" + zips.front() + ")"
                                         : Number(zips.size()) + " zips of this name (" +
                                               zips.front() + " to " + zips.back() + ")";
    out.push_back({TSeverity::Warning,
                   {TFindingSource::ReleaseFolder},
                   "the release folder already holds " + names +
                       ": packing updates them, it does not replace them"});
}

void CheckReleasePaths(const TCheckContext& context, TFindings& out) {
    for (std::string& problem :
         UnsafeReleasePaths({context.baseFolder, context.targetFolder, context.innerName,
                             context.outerName, context.sourceFolder}))
        out.push_back({TSeverity::Error, {TFindingSource::ReleaseFolder}, std::move(problem)});
    if (std::optional<std::string> target = files::SymbolicLinkTarget(context.releaseFolder))
        out.push_back({TSeverity::Warning,
                       {TFindingSource::ReleaseFolder},
                       "the release folder is a symbolic link to " + Quoted(*target) +
                           ": the volumes and zips are written there"});
}

// The archiver follows links to folders: what they lead to is packed as if it were in the
// source, and a link to a folder that holds it takes the archiver round in a loop.
void CheckSourceLinks(const TCheckContext& context, TFindings& out) {
    const std::string source = files::ProgramHomePath(context.sourceFolder);
    if (source.empty() || !files::DirectoryExists(source)) return;
    for (const files::TFolderLink& link : files::FolderLinksBelow(source, context.recurse)) {
        const std::string named = "the link " + Quoted(link.path) + " to " + Quoted(link.target);
        if (files::IsSameOrInside(files::ExtractFileDir(link.path), link.target))
            out.push_back({TSeverity::Error,
                           {TFindingSource::SourceFolder},
                           named + " leads to a folder that holds it: the archiver would go " +
                               "round in a loop"});
        else if (!files::IsSameOrInside(link.target, source))
            out.push_back({TSeverity::Warning,
                           {TFindingSource::SourceFolder},
                           named + " leads out of the source folder: the archiver packs what " +
                               "it finds there"});
    }
}

}  // namespace

std::vector<TFinding> CheckRelease(const TReleaseDocument& document, const TCheckContext& context) {
    TFindings findings;
    CheckReleasePaths(context, findings);
    CheckSourceLinks(context, findings);
    CheckFileIdDizSize(document.fileIdDiz, context.limits, findings);
    CheckNfoWidth(document.nfo, context.limits, findings);
    CheckTagCharacters(document.tags, findings);
    CheckNotesCharacters(document.releaseNotesTyped, TFindingSource::ReleaseNotes,
                         "in the release notes", findings);
    CheckNotesCharacters(document.installNotesTyped, TFindingSource::InstallNotes,
                         "in the installation notes", findings);
    CheckCutValues(document, context, findings);
    CheckNotesFit(document.releaseNotes, context.nfoTemplate, "release-notes",
                  TFindingSource::ReleaseNotes, "release notes", findings);
    CheckNotesFit(document.installNotes, context.nfoTemplate, "install-notes",
                  TFindingSource::InstallNotes, "installation notes", findings);
    CheckLeftFields(document, findings);
    CheckZipNames(document, context, findings);
    CheckReleaseName(document, context, findings);
    CheckReleaseFolderName(context, findings);
    CheckZipsThere(context, findings);
    return findings;
}

bool HasError(const std::vector<TFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const TFinding& f) { return f.severity == TSeverity::Error; });
}

bool ConfirmPacking(const std::vector<TFinding>& findings,
                    const std::function<bool(const std::string& question)>& askDefaultNo) {
    auto errors = std::count_if(findings.begin(), findings.end(),
                                [](const TFinding& f) { return f.severity == TSeverity::Error; });
    if (errors == 0) return true;
    return askDefaultNo("The release checks found " + Number(static_cast<std::size_t>(errors)) +
                        (errors == 1 ? " error" : " errors") + " in this release. Pack it anyway?");
}

const std::string& FindingFileName(TFindingSource source, const TFindingFileNames& names) {
    // In the order of TFindingSource.
    static constexpr std::string TFindingFileNames::*byOrder[] = {
        &TFindingFileNames::tags,         &TFindingFileNames::releaseNotes,
        &TFindingFileNames::installNotes, &TFindingFileNames::nfo,
        &TFindingFileNames::fileIdDiz,    &TFindingFileNames::releaseFolder,
        &TFindingFileNames::sourceFolder,
    };
    static_assert(std::size(byOrder) == static_cast<std::size_t>(TFindingSource::SourceFolder) + 1);
    return names.*byOrder[static_cast<std::size_t>(source)];
}

std::string FormatFinding(const TFinding& finding, const TFindingFileNames& names) {
    std::string text = FindingFileName(finding.place.source, names);
    if (finding.place.line > 0) {
        text += ":" + Number(finding.place.line);
        if (finding.place.column > 0) text += ":" + Number(finding.place.column);
    }
    return text + ": " + (finding.severity == TSeverity::Error ? "error" : "warning") + ": " +
           finding.message;
}
