// The release checks: what would show wrong in the release once it is packed, found before it
// is. A release goes out once, and its texts are read in 80-column viewers and in file lists that
// take 45 columns by 10 lines of a file_id.diz.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "release/ReleaseDocument.h"

enum class TSeverity { Warning, Error };

// The text a finding is in. Tags are the rows of the tag list; the release folder is the folder
// the zips are written to, with the names that place files in it; the source folder is the
// folder packed.
enum class TFindingSource {
    Tags,
    ReleaseNotes,
    InstallNotes,
    Nfo,
    FileIdDiz,
    ReleaseFolder,
    SourceFolder
};

// Where a finding is: a line of a text (for the tags a row), counted from 1, and a column within
// it counted from 1 (a character of a tag value or a notes line, a byte of the NFO and
// file_id.diz). 0 stands for the whole text or the whole line.
struct TFindingPlace {
    TFindingSource source;
    std::size_t line = 0;
    std::size_t column = 0;

    bool operator==(const TFindingPlace&) const = default;
};

struct TFinding {
    TSeverity severity;
    TFindingPlace place;
    std::string message;  // the libraries' own text

    bool operator==(const TFinding&) const = default;
};

// The limits, settings of the program: settings/SettingNames.h holds their names and defaults.
struct TCheckLimits {
    std::size_t fileIdDizWidth;
    std::size_t fileIdDizLines;
    std::size_t nfoWidth;
};

// What the checks compare the release with besides the document.
struct TCheckContext {
    // The clean templates, to see which fields cut a tag value; an empty template is not compared.
    std::vector<std::string> nfoTemplate;
    std::vector<std::string> fileIdDizTemplate;
    std::string releaseFolder;  // with a trailing separator; a missing folder holds no zips
    std::string outerName;      // the zips' base name
    TCheckLimits limits;
    // The names the release folder and the volumes are made from, and the folder packed (with
    // its subfolders when `recurse`); empty texts are not checked.
    std::string baseFolder{}, targetFolder{}, innerName{}, sourceFolder{};
    bool recurse = true;
};

// Every finding, in the order of the checks: names and folders that no build may go past
// (release/ReleaseFolder.h), a release folder that is a symbolic link, links in the source
// folder that lead out of it or round in a loop, the file_id.diz size, the NFO width,
// characters that code page 437 lacks in the tags and the notes, tag values and notes lines cut
// by their fields, fields left unfilled in the NFO and file_id.diz, the zips' names, a release
// folder that is missing or has a name too long, and the zips already there.
std::vector<TFinding> CheckRelease(const TReleaseDocument& document, const TCheckContext& context);

bool HasError(const std::vector<TFinding>& findings);

// Asked before a release is packed: true when no finding is an error, else the answer of
// `askDefaultNo` (a question whose default button is No) to whether to pack it anyway.
bool ConfirmPacking(const std::vector<TFinding>& findings,
                    const std::function<bool(const std::string& question)>& askDefaultNo);

// The file names the findings are reported under, one for each source.
struct TFindingFileNames {
    std::string tags = "tags";
    std::string releaseNotes = "release-notes";
    std::string installNotes = "install-notes";
    std::string nfo = "nfo";
    std::string fileIdDiz = "file_id.diz";
    std::string releaseFolder = "release-folder";
    std::string sourceFolder = "source-folder";
};

// The name a source's findings are reported under.
const std::string& FindingFileName(TFindingSource source, const TFindingFileNames& names);

// One finding in the compilers' form, "file:line:column: severity: message", so that editors can
// jump to it; the line and the column are left out where the place has none.
std::string FormatFinding(const TFinding& finding, const TFindingFileNames& names);
